/*
 * Checks that the argument count and the exact text of the first argument choose the mode, and
 * that the usage screen has its expected length and wording at chosen lines.
 */
#include <gtest/gtest.h>

#include "core_words.h"
#include "mode_selection.h"
#include "usage_screen.h"

namespace vrk {
namespace {

TEST(SelectMode, OnlyExactOptionTexts) {
  // The count decides here: the same empty text with a count of 1 expects detection in the table
  // below.
  EXPECT_EQ(SelectMode(0, ""), Mode::UsageScreen);
  struct Case {
    std::string_view first;
    Mode mode;
  };
  const Case cases[] = {
      {"", Mode::Detection},    {"-?", Mode::UsageScreen}, {"/?", Mode::UsageScreen},
      {"-c", Mode::Conversion}, {"-C", Mode::Detection},   {"-h", Mode::Detection},
      {"/h", Mode::Detection},  {"-?x", Mode::Detection},  {"-q", Mode::Detection},
      {"-", Mode::Detection},   {"/c", Mode::Detection},   {"-c ", Mode::Detection},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectMode(1, c.first), c.mode) << '"' << c.first << '"';
  }
}

TEST(UsageScreen, ListsTheCharsetsFromTheRegistry) {
  const std::vector<std::string> lines = UsageScreen();
  // Stops the test on a wrong size, since the indexes below reach 25.
  ASSERT_EQ(lines.size(), 26U);
  EXPECT_EQ(lines[0], "Korvane version 0.9.0");
  const std::vector<std::string> charsetLines(lines.begin() + 18, lines.begin() + 23);
  const std::vector<std::string> expected = {
      "  772 774 775",
      "  770",
      "  771 773 kbl",
      "  lat7 latin-7 iso-8859-13 brim baltic-rim 1257",
      "  lat4 latin-4 iso-8859-4 lat6 latin-6 iso-8859-10",
  };
  EXPECT_EQ(charsetLines, expected);
  EXPECT_EQ(lines[23], "You can also use `ascii' for <charset2>");
  EXPECT_EQ(lines[25], "Note: only 18 Lithuanian national letters are affected.");
}

}  // namespace
}  // namespace vrk
