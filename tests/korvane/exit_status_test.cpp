// The exit status, one case per row of the table in korvane(1): 0 when every file is done, 1
// when some are left as they were and nothing failed, 2 after an error or a usage mistake.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sample_folder.h"

namespace korvane_test {
namespace {

// Runs the program on a set of small files and checks its exit status, its messages on standard
// error and its summary line. The fixture writes the set, and each table row names files from it
// and the status they must give. A convert run may rewrite its inputs, so the table clears the
// folder and writes the set again before each row. The summary test writes it once, so its cases
// must leave the files unchanged. The terminal test reads standard error through a
// pseudo-terminal, and the last test makes standard output fail.
class KorvaneExitStatus : public SampleFolderTest {
 protected:
  // The files every case may name: one of each kind.
  void WriteKinds() const {
    WriteFile("cp775.txt", bytes_);
    WriteFile("utf8.txt", SampleText(kPages[0]));
    WriteFile("ascii.txt", "Labas rytas.\n");
    // One byte above 0x7F, too little to choose a code page by: the summary test counts this file
    // as too short.
    WriteFile("unclear.txt", "Labas \xE8ia.\n");
    WriteFile("no-letters.txt", "Kaina 5\xA0Lt.\n");
    // The length is passed because a plain literal would end at its first NUL: P, K, 3, 4 and two
    // NULs make 6.
    WriteFile("binary.dat", std::string("PK\x03\x04\0\0", 6));
    WriteFile("tree/a.txt", "a\n");
    WriteFile("tree/b.dat", std::string("\0\0\0", 3));
    // ISO-8859-13 has no box-drawing characters, so converting to it must be refused, while UTF-8
    // can hold them.
    WriteFile("box.txt", *Iconv("Lentelė: ╔═╗\n", "UTF-8", "CP775"));
    // Takes the name that -b .orig needs for the backup of kept.txt, which gives that row its
    // status 1.
    WriteFile("kept.txt.orig", "already here\n");
    WriteFile("kept.txt", bytes_);
    WriteFile("linked.txt", bytes_);
    // With a second name for the same file, convert leaves linked.txt alone and ends with 1,
    // unless --split-links is given.
    std::filesystem::create_hard_link(PathOf("linked.txt"), PathOf("linked-too.txt"));
    WriteFile("made.txt", text_);
    WriteFile("made.txt~", bytes_);
  }
};

struct Row {
  const char* what;
  std::vector<std::string> args;
  int status;
};

TEST_F(KorvaneExitStatus, EachRowOfTheTable) {
  // A missing file stands first in one row and last in others, so status 2 must outlast a later
  // success and also replace the 1 of an earlier unclear file.
  const std::vector<Row> rows = {
      {"detect: every file decided", {"detect", "cp775.txt", "utf8.txt", "ascii.txt"}, 0},
      {"detect: binary is a verdict too", {"detect", "binary.dat", "ascii.txt"}, 0},
      {"detect: a walk of decided files", {"detect", "-r", "tree"}, 0},
      {"detect: an unclear file", {"detect", "cp775.txt", "unclear.txt"}, 1},
      {"detect: a file without letters", {"detect", "no-letters.txt"}, 1},
      {"detect: a file not found", {"detect", "missing.txt", "cp775.txt"}, 2},
      {"detect: an error outweighs an unclear file", {"detect", "unclear.txt", "missing.txt"}, 2},
      {"detect: a folder without -r", {"detect", "tree"}, 2},
      {"detect: a usage mistake", {"detect", "--bogus", "cp775.txt"}, 2},
      {"convert: converted or needing nothing",
       {"convert", "-t", "utf-8", "cp775.txt", "utf8.txt", "ascii.txt"},
       0},
      {"convert: a dry run", {"convert", "-n", "-t", "utf-8", "cp775.txt"}, 0},
      {"convert: an unclear file", {"convert", "-t", "utf-8", "unclear.txt", "cp775.txt"}, 1},
      {"convert: a file without letters", {"convert", "-t", "utf-8", "no-letters.txt"}, 1},
      {"convert: a binary file named", {"convert", "-t", "utf-8", "binary.dat"}, 1},
      {"convert: a binary file met in a walk", {"convert", "-r", "-t", "utf-8", "tree"}, 1},
      {"convert: no mapping", {"convert", "-f", "cp775", "-t", "iso-8859-13", "box.txt"}, 1},
      {"convert: a backup already there", {"convert", "-t", "utf-8", "-b", ".orig", "kept.txt"}, 1},
      {"convert: a file with two names", {"convert", "-t", "utf-8", "linked.txt"}, 1},
      {"convert: --split-links", {"convert", "--split-links", "-t", "utf-8", "linked.txt"}, 0},
      {"convert: a backup, named", {"convert", "-t", "utf-8", "made.txt~", "made.txt"}, 0},
      {"convert: a file not found", {"convert", "-t", "utf-8", "missing.txt"}, 2},
      {"convert: an error outweighs a refusal",
       {"convert", "-t", "utf-8", "unclear.txt", "missing.txt"},
       2},
      {"convert: a folder without -r", {"convert", "-t", "utf-8", "tree"}, 2},
      {"convert: a usage mistake", {"convert", "cp775.txt"}, 2},
      {"charsets", {"charsets"}, 0},
  };
  for (const Row& row : rows) {
    // Without this, files converted by an earlier row would need nothing in the next, and
    // create_hard_link would throw because linked-too.txt exists.
    Clear();
    WriteKinds();
    const auto result = Run(row.args);
    EXPECT_TRUE(result.exited) << row.what;
    EXPECT_EQ(result.status, row.status) << row.what << "\n" << result;
    // Status 2 always comes with a message on standard error, the others never do.
    EXPECT_EQ(result.err.empty(), row.status != 2) << row.what << "\n" << result;
  }
}

// The closing summary: with --stats one line on standard error counting the records of each
// kind, standard output as without it; none when standard error is not a terminal.
TEST_F(KorvaneExitStatus, TheSummaryLineCountsEachKind) {
  WriteKinds();
  // A folder with one file for each of five kinds. With missing.txt named beside it the line says
  // 6 files: five counted by kind and one error.
  std::filesystem::create_directory(PathOf("mixed"));
  for (const char* name : {"cp775.txt", "utf8.txt", "ascii.txt", "unclear.txt", "binary.dat"}) {
    std::filesystem::copy_file(PathOf(name), PathOf(std::string("mixed/") + name));
  }
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"convert", "-n", "-r", "-t", "utf-8", "mixed", "missing.txt"},
       "6 files: 1 converted, 1 already utf-8, 1 ascii, 1 too short, 1 binary; 1 error\n"},
      {{"detect", "-r", "mixed", "missing.txt"},
       "6 files: 1 ascii, 1 cp775, 1 utf-8, 1 too short, 1 binary; 1 error\n"},
      {{"detect", "ascii.txt"}, "1 file: 1 ascii; 0 errors\n"},
      {{"convert", "-n", "-t", "utf-8", "-f", "cp775", "box.txt"},
       "1 file: 1 converted; 0 errors\n"},
      {{"convert", "-t", "iso-8859-13", "-f", "cp775", "box.txt"},
       "1 file: 1 not converted; 0 errors\n"},
  };
  for (const Case& row : cases) {
    // Each case runs twice over the same files. The converts here are dry runs or refused, since a
    // real conversion would make the second run count the file as already utf-8.
    const auto plain = Run(row.args);
    std::vector<std::string> with = row.args;
    // Goes in just after the subcommand: detect ascii.txt becomes detect --stats ascii.txt.
    with.insert(with.begin() + 1, "--stats");
    const auto stats = Run(with);
    EXPECT_EQ(stats.status, plain.status) << stats;
    EXPECT_EQ(stats.out, plain.out) << stats;
    // The message for missing.txt comes in both runs, and the summary line must follow it as the
    // last thing written.
    EXPECT_EQ(stats.err, plain.err + row.line) << stats;
    EXPECT_EQ(plain.err.find("files"), std::string::npos) << plain;
  }
  // With --json the summary object is as before and the line still comes; -q keeps it too.
  const auto json = Run({"detect", "--json", "--stats", "ascii.txt"});
  // The newline is a separate ordinary literal, since inside the raw string it would be a
  // backslash and an n.
  EXPECT_NE(
      json.out.find(R"({"type":"summary","records":1,"done":1,"left":0,"errors":0,"status":0})"
                    "\n"),
      std::string::npos)
      << json;
  EXPECT_EQ(json.err, "1 file: 1 ascii; 0 errors\n") << json;
  const auto quiet = Run({"detect", "-q", "--stats", "ascii.txt"});
  EXPECT_EQ(quiet.out, "") << quiet;
  EXPECT_EQ(quiet.err, "1 file: 1 ascii; 0 errors\n") << quiet;
}

#ifndef _WIN32
// Standard error a terminal: the summary line comes without --stats, but not with -q or --json.
TEST_F(KorvaneExitStatus, TheSummaryLineComesToATerminal) {
  ONLY_ON_POSIX_HOST("a pseudo-terminal as standard error");
  WriteFile("ascii.txt", "Labas rytas.\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"detect", "ascii.txt"}, "1 file: 1 ascii; 0 errors\n"},
      {{"convert", "-t", "utf-8", "ascii.txt"}, "1 file: 1 ascii; 0 errors\n"},
      {{"detect", "-q", "ascii.txt"}, ""},
      {{"detect", "--json", "ascii.txt"}, ""},
  };
  for (const Case& row : cases) {
    // A new pair for each case, so no output carries over. The program writes to the terminal side
    // and the test reads from this one. O_NOCTTY keeps it from becoming the test's controlling
    // terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // The terminal side can be opened only after grantpt and unlockpt have succeeded on the
    // master.
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    termios mode{};
    ASSERT_EQ(::tcgetattr(terminal, &mode), 0);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written, no CR added
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &mode), 0);
    RunOptions options;
    options.stderr_fd = terminal;
    const auto result = Run(row.args, options);
    ::close(terminal);
    std::string err;
    // The cases with -q and --json expect nothing, and a blocking read could then wait forever if
    // the terminal side were still open somewhere.
    ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
    char piece[256];
    // Ends at 0 or -1, so an empty buffer and a closed terminal side both stop it. Longer output
    // is gathered in pieces of up to 256 bytes.
    for (ssize_t got = 0; (got = ::read(master, piece, sizeof piece)) > 0;) {
      err.append(piece, static_cast<std::size_t>(got));
    }
    ::close(master);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(err, row.err) << row.args[0] << " " << row.args[1];
  }
}
#endif

TEST_F(KorvaneExitStatus, LosingTheOutputIsAnError) {
  ONLY_ON_POSIX_HOST("/dev/full");
  WriteKinds();
  RunOptions full;
  // Writes to /dev/full fail as on a full disk, so the status must be 2 although ascii.txt itself
  // is decided and would give 0.
  full.stdout_to_dev_full = true;
  const auto result = Run({"detect", "ascii.txt"}, full);
  EXPECT_EQ(result.status, 2) << result;
  EXPECT_NE(result.err.find("standard output"), std::string::npos) << result;
}

}  // namespace
}  // namespace korvane_test
