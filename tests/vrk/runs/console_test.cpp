// Console lines past the size of the console's buffer: written whole and in order, and a failed
// first write of standard output stops the run at once, before the next file is touched.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core_words.h"
#include "fake_file_services.h"
#include "run_harness.h"

namespace vrk::fake {
namespace {

constexpr std::size_t ConsoleBuffer = 8192;
constexpr int FileCount = 400;

std::string Name(int i) {
  std::string number = std::to_string(i);
  number.insert(0, 3 - number.size(), '0');
  return "aplankas/laiskas-nr-" + number + ".txt";
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  names.reserve(FileCount);
  for (int i = 0; i < FileCount; ++i) {
    names.push_back(Name(i));
  }
  return names;
}

TEST(ConsoleLines, MoreThanTheBufferReachStandardOutputWholeAndInOrder) {
  Reset();
  std::string expected;
  for (const std::string& name : Names()) {
    System().files[name] = {"Labas, Jonai."};
    expected += name + "\r\nNo Lithuanian letters found\r\n";
  }
  ASSERT_GT(expected.size(), 2 * ConsoleBuffer);
  const RunOutcome outcome = RunProgram(Names());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, expected);
  EXPECT_EQ(outcome.err, "");
  EXPECT_GE(System().outputWrites, 3) << "the buffer is written whenever it fills";
}

TEST(ConsoleLines, AFailedFirstWriteStopsTheRunBeforeTheNextFile) {
  Reset();
  const std::string letter = "\xD0";  // ą in 775
  for (const std::string& name : Names()) {
    System().files[name] = {letter};
  }
  System().failingOutputWrite = 0;
  std::vector<std::string> arguments = {"-c", "775", "lat7"};
  const std::vector<std::string> names = Names();
  arguments.insert(arguments.end(), names.begin(), names.end());
  const RunOutcome outcome = RunProgram(arguments);

  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "Runtime error 005 at write standard output.\r\n");
  // The header and the first name go out before the first file is touched, so that write is
  // the one that fails and no file is converted.
  for (int i = 0; i < FileCount; ++i) {
    EXPECT_EQ(System().files[Name(i)].bytes, letter) << Name(i);
  }
}

}  // namespace
}  // namespace vrk::fake
