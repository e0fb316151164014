// The usage screen, and how the first argument chooses between usage screen, detection and
// conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lithuanian_text.h"
#include "scratch_folder.h"

namespace korvane_test {
namespace {

const std::string kUsageScreen = Lines({
    "Korvane version 0.9.0",
    "Copyright (C) 2026 the Korvane authors",
    "Released under the MIT License; see the file LICENSE.",
    "",
    "Try to autodetect charset:",
    "  vrk [-q] <filename>",
    "",
    "      -q        quick mode: only check first kilobyte",
    "",
    "Convert between charsets:",
    "  vrk -c <charset1> <charset2> [-b <ext>] <filename> ...",
    "",
    "      -b <ext>  create backup files with extension <ext>",
    "                (<ext> should begin with a dot, e.g. -b .bak)",
    "",
    "Use `-' instead of <filename> for standard input",
    "",
    "Possible charset values:",
    "  772 774 775",
    "  770",
    "  771 773 kbl",
    "  lat7 latin-7 iso-8859-13 brim baltic-rim 1257",
    "  lat4 latin-4 iso-8859-4 lat6 latin-6 iso-8859-10",
    "You can also use `ascii' for <charset2>",
    "",
    "Note: only 18 Lithuanian national letters are affected.",
});

using UsageScreenTest = ScratchFolderTest;

TEST_F(UsageScreenTest, HasTwentySixLinesEachEndingInCrLf) {
  const RunResult result = Run({});
  ASSERT_TRUE(Printed(result, 0, kUsageScreen));
  std::size_t lines = 0;
  for (std::size_t at = 0; at < result.out.size(); ++at) {
    if (result.out[at] == '\n') {
      ++lines;
      EXPECT_TRUE(at > 0 && result.out[at - 1] == '\r') << "bare LF at byte " << at;
    }
  }
  EXPECT_EQ(lines, 26u);
}

TEST_F(UsageScreenTest, ShownForEveryUsageRequestWithFurtherArgumentsIgnored) {
  // A file of that name exists, so a detection run would print a report rather than fail.
  WriteFile("a.txt", Encode(kPoem, k775));
  const std::vector<std::vector<std::string>> requests = {
      {},
      {"-?"},
      {"/?"},
      {"-?", "a.txt"},
      {"/?", "a.txt", "nofile.txt"},
      {"-?", "-c", "775", "lat7", "a.txt"},
  };
  for (const auto& args : requests) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_TRUE(Printed(Run(args), 0, kUsageScreen));
  }
  EXPECT_EQ(ReadFile("a.txt"), Encode(kPoem, k775));
  EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt"}));
}

// Arguments that look like options but are not, and an empty argument: the detection run takes
// them as file names.
TEST_F(UsageScreenTest, OtherFirstArgumentsAreFileNamesOfADetectionRun) {
  const std::vector<std::vector<std::string>> runs = {
      {"-h"}, {"/h"}, {"-C"}, {"-?x"}, {"/?/"}, {"-q"}, {"-c775"}, {"--help"}, {"?"}, {""},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    EXPECT_TRUE(Printed(Run(args), 1, Lines({args[0], "vrk: File not found: " + args[0]})));
  }
}

TEST_F(UsageScreenTest, AFileNamedLikeAnOptionIsReadAsOne) {
  WriteFile("-h", "");
  EXPECT_TRUE(Printed(Run({"-h"}), 0, Lines({"-h", "No Lithuanian letters found"})));
}

// "-c" selects conversion only as the first argument; later it is one more file name.
TEST_F(UsageScreenTest, ConversionOptionAfterAFileNameIsAFileName) {
  WriteFile("a.txt", "plain\r\n");
  const RunResult result = Run({"a.txt", "-c", "775", "lat7"});
  EXPECT_TRUE(Printed(
      result, 1, Lines({"a.txt", "No Lithuanian letters found", "-c", "vrk: File not found: -c"})));
  EXPECT_EQ(ReadFile("a.txt"), "plain\r\n");
}

}  // namespace
}  // namespace korvane_test
