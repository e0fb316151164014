// How a run ends when standard output cannot be written, and when it is broken off with Ctrl-C.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lithuanian_text.h"
#include "scratch_folder_test.h"

namespace vrk_cli {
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

}  // namespace
}  // namespace vrk_cli
