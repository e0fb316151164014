// Inputs past the 32-bit limits: counts above 2^31 in a detection report, and in-place offsets
// past 4 GiB. Slow by nature (gigabytes go through the program), so they carry the label "slow".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lithuanian_text.h"
#include "scratch_folder.h"

namespace korvane_test {
namespace {

using SlowTest = ScratchFolderTest;

// Writes `count` copies of the byte to a pipe from a child process; returns the read end.
int StartGenerator(char byte, std::uint64_t count, pid_t& generator) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return -1;
  }
  generator = ::fork();
  if (generator == 0) {
    const std::string block(1 << 16, byte);
    for (std::uint64_t left = count; left > 0;) {
      const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
      const ssize_t written = ::write(fds[1], block.data(), n);
      if (written <= 0) {
        ::_exit(1);
      }
      left -= static_cast<std::uint64_t>(written);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  return fds[0];
}

// More than 2^31 copies of one letter code, the 775 capital Ą that no other charset has: 100%,
// both marks, both legend lines, as for a single byte.
TEST_F(SlowTest, DetectionOfMoreThanTwoToThe31IdenticalLettersGivesAHundredPercent) {
  const std::uint64_t count = (std::uint64_t{1} << 31U) + 3;
  pid_t generator = -1;
  const int input = StartGenerator('\xB5', count, generator);
  ASSERT_GE(input, 0);
  ASSERT_GT(generator, 0);
  RunOptions options;
  options.stdin_fd = input;
  const RunResult result = Run({"-"}, options);
  ::close(input);
  int status = 0;
  ASSERT_EQ(::waitpid(generator, &status, 0), generator);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the generator wrote everything";

  const std::string oneLetter = Run({"-"}, WithStdin("\xB5")).out;
  EXPECT_TRUE(Printed(result, 0, oneLetter));
  EXPECT_NE(oneLetter.find("   100%  *!   772/774/775 "), std::string::npos) << oneLetter;
}

// A sparse file a little over 4 GiB, with letters just below and above the 2^31 and 2^32 offsets,
// converted in place: each letter is converted where it lies and the length stays. Converting
// writes every block back, so the test needs that much free space.
TEST_F(SlowTest, InPlaceConversionPastFourGibibytes) {
  const std::uint64_t size = (std::uint64_t{1} << 32U) + 3000;
  struct statvfs disk {};
  ASSERT_EQ(::statvfs(Folder().c_str(), &disk), 0);
  const std::uint64_t available = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  if (available < size + (std::uint64_t{1} << 30U)) {
    GTEST_SKIP() << "needs " << (size >> 20U) << " MiB free beside the scratch folder, has "
                 << (available >> 20U) << " MiB";
  }
  const std::vector<std::uint64_t> offsets = {0,
                                              (std::uint64_t{1} << 31U) - 1,
                                              std::uint64_t{1} << 31U,
                                              (std::uint64_t{1} << 32U) - 1,
                                              std::uint64_t{1} << 32U,
                                              (std::uint64_t{1} << 32U) + 1500,
                                              size - 1};
  const std::string letters = Encode("ąčęėįšųūž", k775);
  {
    const int fd = ::open(PathOf("big.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      ASSERT_EQ(::pwrite(fd, &letters[i], 1, static_cast<off_t>(offsets[i])), 1);
    }
    ::close(fd);
  }

  EXPECT_TRUE(
      Printed(Run({"-c", "775", "lat7", "big.txt"}), 0, Header(k775, kLatin7) + "big.txt\r\n"));

  EXPECT_EQ(static_cast<std::uint64_t>(StatOf("big.txt").st_size), size);
  const std::string converted = Converted(letters, k775, kLatin7);
  const int fd = ::open(PathOf("big.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Each written offset and its neighbours: the converted letter there, a zero byte elsewhere.
  std::map<std::uint64_t, char> expected;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    expected[offsets[i]] = converted[i];
  }
  for (const std::uint64_t offset : offsets) {
    for (std::uint64_t at = offset == 0 ? 0 : offset - 1; at <= offset + 1 && at < size; ++at) {
      SCOPED_TRACE(at);
      char byte = '?';
      ASSERT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(at)), 1);
      EXPECT_EQ(byte, expected.contains(at) ? expected[at] : '\0');
    }
  }
  ::close(fd);
}

}  // namespace
}  // namespace korvane_test
