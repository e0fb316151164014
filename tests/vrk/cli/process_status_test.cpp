// How a run ends when standard output cannot be written, and when it is broken off with Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host.h"
#include "lithuanian_text.h"
#include "scratch_folder.h"

namespace korvane_test {
namespace {

using ProcessStatusTest = ScratchFolderTest;

// Standard output on a full device: the one message left goes to standard error, and the exit
// status is the error number of a full disk.
TEST_F(ProcessStatusTest, FullStandardOutputEndsWithRuntimeError101) {
  WriteFile("a.txt", Encode(kPoem, k775));
  struct Case {
    std::vector<std::string> args;
    std::string stdin_bytes;
  };
  const std::vector<Case> cases = {
      {{}, ""},                                           // usage screen
      {{"a.txt"}, ""},                                    // detection report
      {{"-q", "-"}, Encode(kPoem, k775)},                 // detection of standard input
      {{"nofile.txt"}, ""},                               // a fatal line
      {{"-c", "775", "lat7"}, ""},                        // conversion header
      {{"-c", "775", "lat7", "-"}, Encode(kPoem, k775)},  // converted data
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunOptions options = WithStdin(c.stdin_bytes);
    options.stdout_to_dev_full = true;
    const RunResult result = Run(c.args, options);
    EXPECT_TRUE(result.exited && result.status == 101) << result;
    EXPECT_EQ(result.err, "Runtime error 101 at write standard output.\r\n") << result;
  }
}

// A standard stream the caller closed stays closed: console text and standard input never go
// through a file the run opened in its place.
TEST_F(ProcessStatusTest, ClosedStandardStreamsNeverReachAFile) {
  const std::string original =
      "ab\xD0\xD5"
      "cd";
  // The line naming the file is written before its conversion starts, so a run whose standard
  // output fails stops there: in place the file is untouched, through a backup it was renamed.
  struct Case {
    std::vector<std::string> args;
    std::vector<int> closed;
    bool stdoutFull;
    int status;
    std::string out, err;
  };
  const int closed = kClosedStreamError;
  const std::string writeFailure =
      "Runtime error 00" + std::to_string(closed) + " at write standard output.\r\n";
  const std::vector<Case> cases = {
      {{"-c", "775", "lat7", "a.txt"}, {1}, false, closed, "", writeFailure},
      {{"-c", "775", "lat7", "a.txt", "-"}, {0, 1}, false, closed, "", writeFailure},
      {{"-c", "775", "lat7", "-b", ".bak", "a.txt"}, {0, 1}, false, closed, "", writeFailure},
      {{"-c", "775", "lat7", "a.txt"}, {2}, true, 101, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " closed " +
                 ::testing::PrintToString(c.closed));
    if (kWindowsBinary && std::ranges::count(c.closed, 0) != 0) {
      continue;  // Wine's own start-up takes a closed descriptor 0, so it never reads as closed
    }
    Clear();
    WriteFile("a.txt", original);
    RunOptions options;
    options.closed_streams = c.closed;
    options.stdout_to_dev_full = c.stdoutFull;
    const RunResult result = Run(c.args, options);
    EXPECT_TRUE(result.exited && result.status == c.status) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    if (Exists("a.bak")) {
      EXPECT_TRUE(SameBytes(original, ReadFile("a.bak")));
      EXPECT_FALSE(Exists("a.txt"));
    } else {
      EXPECT_TRUE(SameBytes(original, ReadFile("a.txt")));
    }
  }

  if (!kWindowsBinary) {  // as above: under Wine a closed standard input is no closed stream
    WriteFile("d.txt", "Ona");
    RunOptions noInput;
    noInput.closed_streams = {0};
    EXPECT_TRUE(Printed(Run({"d.txt", "-"}, noInput), 9,
                        Lines({"d.txt", "No Lithuanian letters found", "-",
                               "Runtime error 009 at read standard input."})));
  }
}

// Ctrl-C while the program waits for its input ends it at once with status 255, no message.
TEST_F(ProcessStatusTest, InterruptEndsTheRunWithStatus255) {
  struct Case {
    std::vector<std::string> args;
    std::string allowed_out;  // what may have reached standard output before the break
  };
  const std::vector<Case> cases = {
      {{"-"}, "-\r\n"},
      {{"-c", "775", "lat7", "-"}, Encode("Labas, ąžuole", kLatin7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunOptions options = WithStdin(Encode("Labas, ąžuole", k775));
    options.interrupt_when_waiting = true;
    const RunResult result = Run(c.args, options);
    EXPECT_TRUE(result.exited && result.status == 255) << result;
    EXPECT_TRUE(result.err.empty()) << result;
    EXPECT_TRUE(c.allowed_out.starts_with(result.out)) << result;
  }
}

// A run started with Ctrl-C ignored, as a script's background job is, keeps ignoring it.
TEST_F(ProcessStatusTest, AnIgnoredInterruptStaysIgnored) {
  RunOptions options = WithStdin("Ona");
  options.interrupt_when_waiting = true;
  options.interrupt_ignored = true;
  EXPECT_TRUE(Printed(Run({"-"}, options), 0, Lines({"-", "No Lithuanian letters found"})));
}

}  // namespace
}  // namespace korvane_test
