/*
 * Sets up and clears away the folder a test works in, puts files there, runs the program on them
 * and reads back what it left. SetUp fixes folder_ and given_; every file helper then resolves its
 * names against folder_, so none of them makes sense before SetUp has succeeded, and TearDown uses
 * given_ to decide how much to delete. File helpers throw when a system call fails, which ends the
 * test, while Exists answers false. The free functions at the end compare results and return gtest
 * assertion results that say where the bytes part.
 */
#include "scratch_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace korvane_test {

void ScratchFolderTest::SetUp() {
  // A folder made for the test by someone else, used as it is: owned by root or by another user,
  // sticky or not, as the unprivileged stage runs the suite in each (tests/support/
  // run_unprivileged.sh).
  const char* given = std::getenv("KORVANE_TEST_FOLDER");
  // An empty value counts as unset. Clearing comes first because an earlier test or run may have
  // left files behind.
  if (given != nullptr && *given != '\0') {
    folder_ = given;
    given_ = true;
    Clear();
    return;
  }
  // mkdtemp replaces the six X's in place, so it needs this writable string, which afterwards
  // holds the real path. On failure the ASSERT returns with folder_ still empty, and TearDown then
  // removes nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / "korvane_test.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "mkdtemp: " << std::strerror(errno);
  folder_ = pattern;
}

void ScratchFolderTest::TearDown() {
  if (given_) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
      std::filesystem::remove_all(entry.path(), ec);
      // Stopping here keeps the first error for the check below; the next successful remove_all
      // would reset ec.
      if (ec) {
        break;
      }
    }
    EXPECT_FALSE(ec) << "emptying " << folder_ << ": " << ec.message();
  } else if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    EXPECT_FALSE(ec) << "removing " << folder_ << ": " << ec.message();
  }
}

void ScratchFolderTest::WriteFile(std::string_view name, std::string_view bytes,
                                  mode_t mode) const {
  const auto path = PathOf(name);
  std::filesystem::create_directories(path.parent_path());
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out errors of buffered writes, such as a full disk, which the destructor
    // would swallow. A failed open ends up here too.
    if (!file.flush()) {
      throw std::runtime_error("cannot write " + path.string());
    }
  }
  // Set after writing, so that a mode like 0400 does not block the write, and by chmod, so that
  // the umask takes no bits away.
  if (::chmod(path.c_str(), mode) != 0) {
    throw std::system_error(errno, std::generic_category(), "chmod " + path.string());
  }
}

std::string ScratchFolderTest::ReadFile(std::string_view name) const {
  std::ifstream file(PathOf(name), std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + PathOf(name).string());
  }
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void ScratchFolderTest::MakeFolder(std::string_view name) const {
  std::filesystem::create_directories(PathOf(name));
}

bool ScratchFolderTest::Exists(std::string_view name) const {
  struct stat st;
  // A dangling link counts as existing; any lstat error, not just a missing name, gives false.
  return ::lstat(PathOf(name).c_str(), &st) == 0;
}

struct stat ScratchFolderTest::StatOf(std::string_view name) const {
  struct stat st;
  if (::lstat(PathOf(name).c_str(), &st) != 0) {
    throw std::system_error(errno, std::generic_category(), "lstat " + PathOf(name).string());
  }
  return st;
}

void ScratchFolderTest::SetMtime(std::string_view name, Stamp when) const {
  timespec t{};
  t.tv_sec = static_cast<time_t>(when.first);
  t.tv_nsec = static_cast<long>(when.second);
  // The first entry is the access time, the second the modification time; both get the same stamp.
  // A link is stamped itself, not its target.
  const timespec times[2] = {t, t};
  if (::utimensat(AT_FDCWD, PathOf(name).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::system_error(errno, std::generic_category(), "utimensat " + PathOf(name).string());
  }
}

ScratchFolderTest::Stamp ScratchFolderTest::MtimeOf(std::string_view name) const {
  const struct stat st = StatOf(name);
  return {static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

std::set<std::string> ScratchFolderTest::Listing(std::string_view sub) const {
  std::set<std::string> names;
  const auto root = PathOf(sub);
  // Links to folders are listed but not entered. A file texts/readme.bak yields both "texts" and
  // "texts/readme.bak".
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    names.insert(entry.path().lexically_relative(root).string());
  }
  return names;
}

void ScratchFolderTest::Clear() const {
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    std::filesystem::remove_all(entry.path());
  }
}

std::set<std::string> ScratchFolderTest::RegularFiles() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
    // is_regular_file follows links, so a link to a regular file has to be excluded separately.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      names.insert(entry.path().lexically_relative(folder_).string());
    }
  }
  return names;
}

RunResult ScratchFolderTest::Run(const std::vector<std::string>& args, RunOptions options) const {
  // Replaces any cwd the caller set.
  options.cwd = folder_;
  return RunProgram(args, options);
}

RunResult ScratchFolderTest::RunOnItsOwnOutput(std::string_view name,
                                               const std::vector<std::string>& args) const {
  // Two separate opens give two file offsets: reading starts at byte 0 while O_APPEND puts each
  // write at the current end.
  const int in = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(PathOf(name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  // EXPECT rather than ASSERT, since ASSERT cannot return from a function with a result. If an
  // open fails, the default result (not exited, status -1) is returned.
  EXPECT_GE(in, 0) << name;
  EXPECT_GE(out, 0) << name;
  RunResult result;
  if (in >= 0 && out >= 0) {
    RunOptions options;
    options.stdin_fd = in;
    options.stdout_fd = out;
    options.file_size_limit = std::uint64_t{1} << 20U;
    result = Run(args, options);
  }
  for (const int fd : {in, out}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  return result;
}

::testing::AssertionResult Printed(const RunResult& result, int status, std::string_view out) {
  if (result.exited && result.status == status && result.out == out && result.err.empty()) {
    return ::testing::AssertionSuccess();
  }
  RunResult wanted;
  wanted.exited = true;
  wanted.status = status;
  wanted.out = out;
  std::ostringstream message;
  message << "\nwanted " << wanted << "\n   got " << result;
  if (result.out != out) {
    // When one text is the start of the other, this ends at the shorter length. Wanted "a\r\n"
    // against "a\n" gives byte 1.
    std::size_t i = 0;
    while (i < out.size() && i < result.out.size() && out[i] == result.out[i]) {
      ++i;
    }
    message << "\nstdout differs first at byte " << i;
  }
  return ::testing::AssertionFailure() << message.str();
}

::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual) {
  if (expected == actual) {
    return ::testing::AssertionSuccess();
  }
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) {
    ++i;
  }
  auto byte_at = [](std::string_view s, std::size_t at) {
    std::ostringstream os;
    if (at < s.size()) {
      // Going through unsigned char keeps 0xE0 from being sign-extended to 0xffffffe0 where char
      // is signed.
      os << "0x" << std::hex << static_cast<unsigned>(static_cast<unsigned char>(s[at]));
    } else {
      os << "end";
    }
    return os.str();
  };
  return ::testing::AssertionFailure()
         << "lengths " << expected.size() << " (wanted) and " << actual.size()
         << " (got); first difference at byte " << i << ": wanted " << byte_at(expected, i)
         << ", got " << byte_at(actual, i);
}

// An empty item gives a bare CR LF, an empty list an empty string.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

}  // namespace korvane_test
