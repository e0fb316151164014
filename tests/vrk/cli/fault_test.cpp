// Faults from outside the program: a disk that fills, standard output that cannot be written,
// Ctrl-C in the middle of a conversion, a backup name already taken, and inputs that are no
// ordinary files or have awkward names. Each test checks what is left on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "lithuanian_text.h"
#include "scratch_folder.h"

namespace korvane_test {
namespace {

const std::string kReadme = Encode(kPoem, k775);
const std::string kReadmeLatin7 = Encode(kPoem, kLatin7);

// "Runtime error NNN at PLACE." with its line end, the number in three digits.
std::string RuntimeErrorLine(int number, const std::string& place) {
  std::string digits = std::to_string(number);
  digits.insert(0, digits.size() < 3 ? 3 - digits.size() : 0, '0');
  return "Runtime error " + digits + " at " + place + ".\r\n";
}

std::string SavedAs(const std::string& name, const std::string& backup) {
  return name + " (original saved as " + backup + ")\r\n";
}

std::string NotConverted(const std::string& name, const std::string& backup) {
  return "Cannot create backup file " + backup + ", " + name + " not converted\r\n";
}

// `size` bytes of 775 letters in turn, so that every byte changes when converted to Latin-7 and
// a converted byte never equals the byte it came from.
std::string LetterBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(kLetterCodes[k775][(i * 7 + i / 1024) % kLetterCount]);
  }
  return bytes;
}

// Whether the first byte of a file is already converted (its 775 letter replaced).
bool FirstByteDiffers(const std::filesystem::path& path, char original) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  char first = original;
  const bool read = ::pread(fd, &first, 1, 0) == 1;
  ::close(fd);
  return read && first != original;
}

// The file holds the converted bytes of a whole number of 1024-byte blocks and then, when
// `rest` is set, the untouched remainder of the original.
::testing::AssertionResult ConvertedPrefix(const std::string& original, const std::string& file,
                                           bool rest) {
  const std::string converted = Converted(original, k775, kLatin7);
  std::size_t prefix = 0;
  while (prefix < file.size() && prefix < converted.size() && file[prefix] == converted[prefix]) {
    ++prefix;
  }
  if (prefix % 1024 != 0) {
    return ::testing::AssertionFailure() << "converted prefix of " << prefix << " bytes";
  }
  const std::string expected =
      converted.substr(0, prefix) + (rest ? original.substr(prefix) : std::string());
  if (file.size() != (rest ? original.size() : prefix) || file != expected) {
    return ::testing::AssertionFailure()
           << "after a converted prefix of " << prefix << " bytes: " << SameBytes(expected, file);
  }
  return ::testing::AssertionSuccess() << prefix << " of " << original.size() << " converted";
}

// A small tmpfs mounted on a folder of the scratch folder for the length of a test.
class SmallDisk {
 public:
  SmallDisk(std::filesystem::path at, const std::string& options) : at_(std::move(at)) {
    std::filesystem::create_directories(at_);
    if (::geteuid() != 0) {
      why_not_ = "not running as root";
    } else if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      why_not_ = std::string("mount: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) {
      ::umount2(at_.c_str(), MNT_DETACH);
    }
  }
  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return why_not_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string why_not_;
};

class FaultTest : public ScratchFolderTest {
 protected:
  // Ctrl-C once big.txt's first block is written. Through the preload library the break comes just
  // before its second write, wherever the machine's load puts that moment; without it (a static or
  // Windows binary) the first changed byte is watched for.
  RunOptions BreakInBigFile(char first) {
    RunOptions options;
#ifdef KORVANE_FAULT_SHIM
    if (!kWindowsBinary) {
      options.environment = PreloadEntries(KORVANE_FAULT_SHIM);
      options.environment.insert(options.environment.end(),
                                 {"KORVANE_PAUSE_CALL=write,pwrite", "KORVANE_PAUSE_PATH=big.txt",
                                  "KORVANE_PAUSE_NTH=1", "KORVANE_PAUSE_RUN=kill -INT $PPID"});
      return options;
    }
#endif
    const auto path = PathOf("big.txt");
    options.interrupt_when = [path, first] { return FirstByteDiffers(path, first); };
    return options;
  }
};

// The disk fills while the converted copy is written: the run stops with the runtime error of
// the failed write after the lines so far, and the backup holds every byte of the original.
TEST_F(FaultTest, DiskFullDuringABackupConversionKeepsTheOriginalInTheBackup) {
  const std::string original = LetterBytes(std::size_t{40} * 1024);
  const std::vector<std::string> args = {"-c", "775", "lat7", "-b", ".bak", "disk/a.txt"};
  const std::string saved = Header(k775, kLatin7) + SavedAs("disk/a.txt", "disk/a.bak");

  // A file system of 64 KiB: the copy finds no room after some 24 KiB.
  {
    SmallDisk disk(PathOf("disk"), "size=64k,mode=0755");
    if (disk.Mounted()) {
      WriteFile("disk/a.txt", original);
      EXPECT_TRUE(Printed(Run(args), 101, saved + "Runtime error 101 at write disk/a.txt.\r\n"));
      EXPECT_TRUE(SameBytes(original, ReadFile("disk/a.bak")));
      EXPECT_TRUE(ConvertedPrefix(original, ReadFile("disk/a.txt"), false));
      EXPECT_EQ(Listing("disk"), (std::set<std::string>{"a.bak", "a.txt"}));
    } else {
      std::cout << "[ SKIPPED  ] full tmpfs: " << disk.WhyNot() << "\n";
    }
  }
  // A file system with no inode left for the new file: the create fails.
  {
    SmallDisk disk(PathOf("disk"), "size=1m,nr_inodes=2,mode=0755");
    if (disk.Mounted()) {
      WriteFile("disk/a.txt", original);
      EXPECT_TRUE(Printed(Run(args), 1, saved + "vrk: Cannot create: disk/a.txt\r\n"));
      EXPECT_TRUE(SameBytes(original, ReadFile("disk/a.bak")));
      EXPECT_EQ(Listing("disk"), (std::set<std::string>{"a.bak"}));
    }
  }
  Clear();

  // A file-size limit of 24 KiB hits the same write; the error is then the system's EFBIG.
  // Windows knows no such limit, and under Wine the signal it raises ends Wine itself.
  if (kWindowsBinary) {
    return;
  }
  MakeFolder("disk");
  WriteFile("disk/a.txt", original);
  RunOptions limited;
  limited.file_size_limit = 24 * 1024;
  EXPECT_TRUE(
      Printed(Run(args, limited), EFBIG, saved + RuntimeErrorLine(EFBIG, "write disk/a.txt")));
  EXPECT_TRUE(SameBytes(original, ReadFile("disk/a.bak")));
  const std::string copy = ReadFile("disk/a.txt");
  EXPECT_EQ(copy.size(), 24U * 1024);
  EXPECT_TRUE(ConvertedPrefix(original, copy, false));
  EXPECT_EQ(Listing("disk"), (std::set<std::string>{"a.bak", "a.txt"}));
}

// In place, a file whose blocks all exist is rewritten without new space. A sparse file is not:
// its holes take space as they are written back. Here letters stand at both ends of a hole; when
// the disk fills the file keeps its length, converted up to the failed write, untouched after it.
TEST_F(FaultTest, DiskFullDuringAnInPlaceConversionLeavesAConvertedPrefixAndTheRest) {
  SmallDisk disk(PathOf("disk"), "size=64k,mode=0755");
  if (!disk.Mounted()) {
    GTEST_SKIP() << "no small file system to fill: " << disk.WhyNot();
  }
  const std::string letters = LetterBytes(std::size_t{16} * 1024);
  const std::size_t size = std::size_t{1} << 20U;
  {
    const int fd = ::open(PathOf("disk/s.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, letters.data(), letters.size(), 0),
              static_cast<ssize_t>(letters.size()));
    ASSERT_EQ(
        ::pwrite(fd, letters.data(), letters.size(), static_cast<off_t>(size - letters.size())),
        static_cast<ssize_t>(letters.size()));
    ::close(fd);
  }
  EXPECT_TRUE(
      Printed(Run({"-c", "775", "lat7", "disk/s.txt"}), 101,
              Header(k775, kLatin7) + "disk/s.txt\r\nRuntime error 101 at write disk/s.txt.\r\n"));
  const std::string left = ReadFile("disk/s.txt");
  ASSERT_EQ(left.size(), size);
  EXPECT_TRUE(SameBytes(Converted(letters, k775, kLatin7), left.substr(0, letters.size())));
  EXPECT_EQ(left.find_first_not_of('\0', letters.size()), size - letters.size())
      << "the hole stays zero";
  EXPECT_TRUE(SameBytes(letters, left.substr(size - letters.size()))) << "the end is untouched";
  EXPECT_EQ(Listing("disk"), (std::set<std::string>{"s.txt"}));
}

// Standard output that cannot take the report or the converted data ends the run with a nonzero
// status instead of hanging, and the files are what the run had done by then.
TEST_F(FaultTest, UnwritableStandardOutputEndsTheRun) {
  struct Case {
    std::string what;
    bool devFull, readerGone, pipeIgnored;
    bool killedBySigpipe;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"/dev/full", true, false, false, false, 101,
       "Runtime error 101 at write standard output.\r\n"},
      {"closed pipe", false, true, false, true, 0, ""},
      {"closed pipe, SIGPIPE ignored", false, true, true, false, EPIPE,
       RuntimeErrorLine(EPIPE, "write standard output")},
  };
  const std::vector<std::vector<std::string>> runs = {
      {"a.txt"},
      {"-c", "775", "lat7", "a.txt"},
      {"-c", "775", "lat7", "-b", ".bak", "a.txt"},
      {"-c", "775", "lat7", "-"},
  };
  for (const Case& c : cases) {
    for (const auto& args : runs) {
      SCOPED_TRACE(c.what + " " + ::testing::PrintToString(args));
      Clear();
      WriteFile("a.txt", kReadme);
      RunOptions options = WithStdin(LetterBytes(std::size_t{256} * 1024));
      options.stdout_to_dev_full = c.devFull;
      options.stdout_reader_gone = c.readerGone;
      options.broken_pipe_ignored = c.pipeIgnored;
      const RunResult result = Run(args, options);
      if (kWindowsBinary && c.readerGone) {
        // No signal there: the write fails with the system's own number for a closed pipe.
        ASSERT_TRUE(result.exited && result.status > 0 && result.status < 1000) << result;
        EXPECT_EQ(result.err, RuntimeErrorLine(result.status, "write standard output"));
      } else if (c.killedBySigpipe) {
        EXPECT_TRUE(result.signaled && result.signal == SIGPIPE) << result;
        EXPECT_EQ(result.err, c.err);
      } else {
        EXPECT_TRUE(result.exited && result.status == c.status) << result;
        EXPECT_EQ(result.err, c.err);
      }
      if (args.size() == 1) {
        EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt"}));
        EXPECT_TRUE(SameBytes(kReadme, ReadFile("a.txt")));
      } else if (args.back() == "-") {
        EXPECT_TRUE(SameBytes(kReadme, ReadFile("a.txt")));
      } else if (args.size() == 6) {
        // The line naming the file is written once it is renamed, before the new file is made.
        EXPECT_TRUE(SameBytes(kReadme, ReadFile("a.bak")));
        EXPECT_EQ(Listing(), (std::set<std::string>{"a.bak"}));
      } else {
        // The line naming the file is written before its conversion starts.
        EXPECT_TRUE(SameBytes(kReadme, ReadFile("a.txt")));
      }
    }
  }
}

// Ctrl-C in the middle of a long conversion ends the run at once with status 255 and no
// message. In place, the file keeps its length: converted blocks, then the untouched rest.
// Through a backup, the backup holds the whole original and the new file a converted prefix.
TEST_F(FaultTest, InterruptDuringALongConversionLeavesTheBytesAccountedFor) {
  const std::string original = LetterBytes(std::size_t{64} << 20U);
  struct Case {
    std::vector<std::string> args;
    std::string allowedOut;  // what may have reached standard output before the break
    bool inPlace;
  };
  const std::vector<Case> cases = {
      {{"-c", "775", "lat7", "big.txt"}, Header(k775, kLatin7) + "big.txt\r\n", true},
      {{"-c", "775", "lat7", "-b", ".bak", "big.txt"},
       Header(k775, kLatin7) + SavedAs("big.txt", "big.bak"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Clear();
    WriteFile("big.txt", original);
    RunOptions options = BreakInBigFile(original[0]);
    const RunResult result = Run(c.args, options);
    EXPECT_TRUE(result.exited && result.status == 255) << result;
    EXPECT_TRUE(result.err.empty()) << result;
    EXPECT_TRUE(c.allowedOut.starts_with(result.out)) << result;
    const std::string left = ReadFile("big.txt");
    EXPECT_TRUE(ConvertedPrefix(original, left, c.inPlace));
    if (c.inPlace) {
      EXPECT_EQ(left.back(), original.back()) << "the run was broken off before its end";
      EXPECT_EQ(Listing(), (std::set<std::string>{"big.txt"}));
    } else {
      EXPECT_LT(left.size(), original.size()) << "the run was broken off before its end";
      EXPECT_TRUE(SameBytes(original, ReadFile("big.bak")));
      EXPECT_EQ(Listing(), (std::set<std::string>{"big.bak", "big.txt"}));
    }
  }
}

// Ctrl-C while the second of three files is converted: every file shown before the last name is
// done, the last name shown is the file in progress, and the file after it is untouched.
TEST_F(FaultTest, AfterAnInterruptTheLastNameShownIsTheFileInProgress) {
  const std::string big = LetterBytes(std::size_t{64} << 20U);
  const std::string header = Header(k775, kLatin7);
  struct Case {
    std::vector<std::string> backupOption;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{}, header + "a.txt\r\nbig.txt\r\n"},
      {{"-b", ".bak"}, header + SavedAs("a.txt", "a.bak") + "\r\n" + SavedAs("big.txt", "big.bak")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.backupOption));
    Clear();
    WriteFile("a.txt", kReadme);
    WriteFile("big.txt", big);
    WriteFile("c.txt", kReadme);
    std::vector<std::string> args = {"-c", "775", "lat7"};
    args.insert(args.end(), c.backupOption.begin(), c.backupOption.end());
    args.insert(args.end(), {"a.txt", "big.txt", "c.txt"});
    RunOptions options = BreakInBigFile(big[0]);
    const RunResult result = Run(args, options);
    EXPECT_TRUE(result.exited && result.status == 255) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("a.txt")));
    EXPECT_TRUE(SameBytes(kReadme, ReadFile("c.txt")));
    EXPECT_FALSE(Exists("c.bak"));
  }
}

// The filter's standard output holds the converted data, so a message never lands in it: a
// failed read, and a fatal line after the data, go to standard error. Per-file lines stay.
TEST_F(FaultTest, ErrorsAfterTheFilterGoToStandardError) {
  const RunResult missing = Run({"-c", "775", "lat7", "-", "nofile.txt"}, WithStdin(kReadme));
  EXPECT_TRUE(missing.exited && missing.status == 1) << missing;
  EXPECT_EQ(missing.out, kReadmeLatin7 + "nofile.txt\r\n");
  EXPECT_EQ(missing.err, "vrk: File not found: nofile.txt\r\n");

  ONLY_ON_POSIX_HOST("the read fault comes from a preload library");
#ifndef KORVANE_FAULT_SHIM
  GTEST_SKIP() << "no preload library in this build (a static or Windows binary)";
#else
  const std::string input = LetterBytes(std::size_t{200} * 1024);
  WriteFile("input.txt", input);
  const int fd = ::open(PathOf("input.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  RunOptions options;
  options.stdin_fd = fd;
  options.environment = PreloadEntries(KORVANE_FAULT_SHIM);
  options.environment.insert(options.environment.end(),
                             {"KORVANE_FAULT_CALL=read", "KORVANE_FAULT_NTH=1"});
  const RunResult failed = Run({"-c", "775", "lat7", "-"}, options);
  ::close(fd);
  EXPECT_TRUE(failed.exited && failed.status == EIO) << failed;
  EXPECT_TRUE(Converted(input, k775, kLatin7).starts_with(failed.out) && !failed.out.empty())
      << failed;
  EXPECT_EQ(failed.err, RuntimeErrorLine(EIO, "read standard input"));
#endif
}

// `vrk -c 775 lat7 - < f >> f` would read its own output until the disk is full: refused before
// anything is read, on standard error, and the file keeps its bytes.
TEST_F(FaultTest, TheFilterRefusesInputThatIsItsOutput) {
  WriteFile("f.txt", kReadme);
  WriteFile("g.txt", kReadme);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-c", "775", "lat7", "-"},
        std::vector<std::string>{"-c", "775", "lat7", "g.txt", "-"},
        std::vector<std::string>{"-c", "775", "lat7", "-b", ".bak", "-"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult result = RunOnItsOwnOutput("f.txt", args);
    EXPECT_TRUE(result.exited && result.status == 1) << result;
    EXPECT_EQ(result.err, "vrk: Input file is output file\r\n");
    EXPECT_TRUE(SameBytes(kReadme, ReadFile("f.txt")));
    EXPECT_TRUE(SameBytes(kReadme, ReadFile("g.txt")));
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"f.txt", "g.txt"}));

  // Another file, or the same file given twice as an argument, is no such case.
  const int in = ::open(PathOf("g.txt").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(PathOf("f.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  RunOptions options;
  options.stdin_fd = in;
  options.stdout_fd = out;
  const RunResult result = Run({"-c", "775", "lat7", "-"}, options);
  ::close(in);
  ::close(out);
  EXPECT_TRUE(result.exited && result.status == 0 && result.err.empty()) << result;
  EXPECT_TRUE(SameBytes(kReadme + kReadmeLatin7, ReadFile("f.txt")));
}

// A regular file opens without the flag calls that would clear O_NONBLOCK, which regular files
// ignore: failing those calls changes nothing, in place or through a backup.
TEST_F(FaultTest, ARegularFileOpensWithoutFlagCalls) {
  ONLY_ON_POSIX_HOST("the fault comes from a preload library over the POSIX calls");
#ifndef KORVANE_FAULT_SHIM
  GTEST_SKIP() << "no preload library in this build (a static or Windows binary)";
#else
  const std::string header = Header(k775, kLatin7);
  struct Case {
    std::string call;
    std::vector<std::string> args;
    std::string out;
    std::set<std::string> listing;
  };
  const std::vector<Case> cases = {
      {"fcntl_getfl", {"-c", "775", "lat7", "a.txt"}, header + Lines({"a.txt"}), {"a.txt"}},
      {"fcntl_setfl", {"-c", "775", "lat7", "a.txt"}, header + Lines({"a.txt"}), {"a.txt"}},
      {"fcntl_getfl",
       {"-c", "775", "lat7", "-b", ".bak", "a.txt"},
       header + SavedAs("a.txt", "a.bak") + "\r\n",
       {"a.bak", "a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call + " " + ::testing::PrintToString(c.args));
    Clear();
    WriteFile("a.txt", kReadme);
    RunOptions options;
    options.environment = PreloadEntries(KORVANE_FAULT_SHIM);
    options.environment.push_back("KORVANE_FAULT_CALL=" + c.call);
    EXPECT_TRUE(Printed(Run(c.args, options), 0, c.out));
    EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile("a.txt")));
    EXPECT_EQ(Listing(), c.listing);
  }
#endif
}

// Whatever stands at the backup name stays as it is, and so does the file: a link to another
// file, a link to nowhere, a folder, a read-only file.
TEST_F(FaultTest, ABackupNameAlreadyTakenIsNeverOverwritten) {
  for (const std::string kind : {"link", "dangling link", "folder", "read-only file"}) {
    SCOPED_TRACE(kind);
    if (kWindowsBinary && kind == "dangling link") {
      continue;  // Wine sees a link to nowhere as no file at all; Windows has no such links here
    }
    Clear();
    WriteFile("a.txt", kReadme);
    WriteFile("other.txt", "someone else's file\r\n");
    std::set<std::string> listing = {"a.txt", "a.bak", "other.txt"};
    if (kind == "link") {
      ASSERT_EQ(::symlink("other.txt", PathOf("a.bak").c_str()), 0);
    } else if (kind == "dangling link") {
      ASSERT_EQ(::symlink("nowhere.txt", PathOf("a.bak").c_str()), 0);
    } else if (kind == "folder") {
      MakeFolder("a.bak");
    } else {
      WriteFile("a.bak", "an older backup\r\n", 0444);
    }
    const struct stat before = StatOf("a.bak");
    EXPECT_TRUE(Printed(Run({"-c", "775", "lat7", "-b", ".bak", "a.txt"}), 0,
                        Header(k775, kLatin7) + NotConverted("a.txt", "a.bak")));
    EXPECT_TRUE(SameBytes(kReadme, ReadFile("a.txt")));
    EXPECT_EQ(ReadFile("other.txt"), "someone else's file\r\n");
    EXPECT_EQ(Listing(), listing);
    const struct stat after = StatOf("a.bak");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    if (kind == "read-only file") {
      EXPECT_EQ(ReadFile("a.bak"), "an older backup\r\n");
    }
  }
}

// Inputs that are no regular files: detection reads what opens (a device), a conversion touches
// only regular files, and nothing else is left on disk.
TEST_F(FaultTest, InputsThatAreNoRegularFiles) {
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0644), 0);
  MakeFolder("folder");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const std::string header = Header(k775, kLatin7);
  const std::vector<Case> cases = {
      {{"/dev/null"}, 0, Lines({"/dev/null", "No Lithuanian letters found"})},
      {{"-q", "/dev/null"},
       0,
       Lines({"/dev/null", "No Lithuanian letters found in first kilobyte"})},
      {{"-q", "/dev/zero"},
       0,
       Lines({"/dev/zero", "No Lithuanian letters found in first kilobyte"})},
      {{"-c", "775", "lat7", "/dev/null"},
       1,
       header + Lines({"/dev/null", "vrk: File not found: /dev/null"})},
      {{"-c", "775", "lat7", "pipe"}, 1, header + Lines({"pipe", "vrk: File not found: pipe"})},
      {{"-c", "775", "lat7", "folder"},
       1,
       header + Lines({"folder", "vrk: File not found: folder"})},
      {{"-c", "775", "lat7", "/dev/zero"},
       1,
       header + Lines({"/dev/zero", "vrk: File not found: /dev/zero"})},
      {{"-c", "775", "lat7", "-b", ".bak", "folder"},
       0,
       header + NotConverted("folder", "folder.bak")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_TRUE(Printed(Run(c.args), c.status, c.out));
  }
  EXPECT_TRUE(S_ISFIFO(StatOf("pipe").st_mode));
  EXPECT_EQ(Listing(), (std::set<std::string>{"folder", "pipe"}));
}

// A FIFO opens for detection once a writer comes, and is read like standard input.
TEST_F(FaultTest, DetectionReadsAFifoOnceItHasAWriter) {
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0644), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = ::open(PathOf("pipe").c_str(), O_WRONLY);
    const bool written = fd >= 0 && ::write(fd, kReadme.data(), kReadme.size()) ==
                                        static_cast<ssize_t>(kReadme.size());
    ::_exit(written ? 0 : 1);
  }
  const RunResult result = Run({"pipe"});
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Printed(result, 0, "pipe\r\n" + Run({"-"}, WithStdin(kReadme)).out.substr(3)));
}

// Files the user may read but not write, or not read at all, as a user without privileges:
// nothing is converted, the run says why, and the files stay as they were.
TEST_F(FaultTest, FilesWithoutPermissionAreLeftAlone) {
  ONLY_ON_POSIX_HOST(
      "POSIX permission bits and another user; Wine runs only as its prefix's owner");
  const uid_t nobody = 65534;
  WriteFile("secret.txt", kReadme, 0600);
  WriteFile("readonly.txt", kReadme, 0644);
  RunOptions asNobody;
  if (::geteuid() == 0) {
    // Root's own folder, which nobody may enter but not write.
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    asNobody.run_as_user = nobody;
  } else if (::access(PathOf("secret.txt").c_str(), R_OK) == 0) {
    GTEST_SKIP() << "the file stays readable to this user";
  }
  const std::string header = Header(k775, kLatin7);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"secret.txt"}, 1, Lines({"secret.txt", "vrk: File not found: secret.txt"})},
      {{"-c", "775", "lat7", "secret.txt"},
       1,
       header + Lines({"secret.txt", "vrk: File not found: secret.txt"})},
      {{"-c", "775", "lat7", "-b", ".bak", "secret.txt"},
       0,
       header + NotConverted("secret.txt", "secret.bak")},
      {{"-c", "775", "lat7", "readonly.txt"},
       1,
       header + Lines({"readonly.txt", "vrk: File not found: readonly.txt"})},
      {{"-c", "775", "lat7", "-b", ".bak", "readonly.txt"},
       0,
       header + NotConverted("readonly.txt", "readonly.bak")},
  };
  if (asNobody.run_as_user) {
    // Readable to everyone, so detection works; the folder is not writable, so no backup.
    EXPECT_TRUE(Printed(Run({"-q", "readonly.txt"}, asNobody), 0, Run({"-q", "readonly.txt"}).out));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_TRUE(Printed(Run(c.args, asNobody), c.status, c.out));
  }
  EXPECT_TRUE(SameBytes(kReadme, ReadFile("secret.txt")));
  EXPECT_TRUE(SameBytes(kReadme, ReadFile("readonly.txt")));
  EXPECT_EQ(Listing(), (std::set<std::string>{"readonly.txt", "secret.txt"}));
}

// Names with blanks, a leading dash, bytes that are no UTF-8, and 4,000 characters are used
// exactly as given, for detection, in place and through a backup.
TEST_F(FaultTest, AwkwardNamesAreUsedExactlyAsGiven) {
  std::string longName;
  for (int i = 0; i < 19; ++i) {
    longName += std::string(200, static_cast<char>('a' + i)) + "/";
  }
  longName += std::string(4000 - longName.size() - 4, 'z') + ".txt";
  ASSERT_EQ(longName.size(), 4000U);
  const std::string longBackup = longName.substr(0, longName.rfind('/') + 1) + "zzzzzzzz.bak";

  struct Case {
    std::string name, backup;
  };
  const std::vector<Case> cases = {
      {"two words.txt", "two word.bak"},
      {" leading blank", " leading.bak"},
      {"-x.txt", "-x.bak"},
      {"\xD0\xE0\xFF\x01.txt", "\xD0\xE0\xFF\x01.bak"},
      {"ą ž.txt", "ą ž.bak"},
      {"ąžuolėlis.txt", "ąžuolėli.bak"},  // cut by characters, never inside one
      {longName, longBackup},
  };
  const std::string report = Run({"-q", "-"}, WithStdin(kReadme)).out.substr(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size() > 100 ? "4000 characters" : c.name);
    if (kWindowsBinary && c.name.starts_with('\xD0')) {
      continue;  // Windows names are UTF-16: bytes that are no UTF-8 cannot name a file there
    }
    Clear();
    WriteFile(c.name, kReadme);
    EXPECT_TRUE(Printed(Run({"-q", c.name}), 0, c.name + "\r\n" + report));
    EXPECT_TRUE(
        Printed(Run({"-c", "775", "lat7", c.name}), 0, Header(k775, kLatin7) + c.name + "\r\n"));
    EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile(c.name)));
    EXPECT_TRUE(Printed(Run({"-c", "lat7", "775", "-b", ".bak", c.name}), 0,
                        Header(kLatin7, k775) + SavedAs(c.name, c.backup) + "\r\n"));
    EXPECT_TRUE(SameBytes(kReadme, ReadFile(c.name)));
    EXPECT_TRUE(SameBytes(kReadmeLatin7, ReadFile(c.backup)));
    EXPECT_EQ(RegularFiles(), (std::set<std::string>{c.name, c.backup}));
  }
}

}  // namespace
}  // namespace korvane_test
