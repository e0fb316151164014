/*
 * Checks the report that ranks Lithuanian charsets by how many of the bytes seen are their
 * letters. A test builds a byte histogram, from text or from listed counts, and Report runs it
 * through ReportCharsets and hands back the lines as strings. Layout tests compare whole lines;
 * others compare only the first 14 columns, which hold the percentage and the marks. The later
 * tests push counts past 32 and 64 bits, and Percentage is tried on its own at the same limits.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "detect/charset_report.h"
#include "detect/charset_scores.h"
#include "report_lines.h"

namespace korvane::core {
namespace {

constexpr std::string_view Header = korvane_test::kReportHeaderLine;
constexpr std::string_view UniqueLegend = korvane_test::kUniqueLegendLine;
constexpr std::string_view ExclusiveLegend = korvane_test::kExclusiveLegendLine;

std::vector<std::string> Report(const ByteHistogram& histogram, bool wholeFile = true) {
  constexpr LetterOwnership ownership = BuildOwnership();
  const ReportText report = ReportCharsets(histogram, ownership, wholeFile);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < report.count; ++i) {
    lines.emplace_back(report.lines[i].View());
  }
  return lines;
}

ByteHistogram Counts(std::initializer_list<std::pair<std::uint8_t, std::uint64_t>> entries) {
  ByteHistogram histogram;
  for (const auto& [code, count] : entries) {
    histogram.counts[code] = count;
  }
  return histogram;
}

// "Labas", five 0xD0, a blank, five 0xD0 and five 0xD5, a full stop.
ByteHistogram FifteenBytes() {
  // Fifteen counts the bytes above ASCII; the string is 22 bytes long. A hex escape takes in every
  // hex digit after it, so each one here is followed by another escape, a blank or the full stop.
  const std::string text = "Labas\xD0\xD0\xD0\xD0\xD0 \xD0\xD0\xD0\xD0\xD0\xD5\xD5\xD5\xD5\xD5.";
  ByteHistogram histogram;
  AddBytes(histogram, {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  return histogram;
}

TEST(CharsetReport, FifteenByteExample) {
  const ByteHistogram histogram = FifteenBytes();
  // 0xD0 is a letter in both charsets, 0xD5 only in 772/774/775, so the scores are 15 and 10. The
  // total sums scores, not bytes: 15/25 is 60%, 10/25 is 40%. The first line has '*' for 0xD5, a
  // code no other charset has, and '!' because it has every letter code seen.
  const std::vector<std::string> expected = {
      std::string(Header),
      "    60%  *!   772/774/775                                  .........\xD0....\xD5...",
      "    40%       Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257     .....\xD0............",
      std::string(UniqueLegend),
      std::string(ExclusiveLegend),
  };
  EXPECT_EQ(Report(histogram), expected);
}

// For a console that shows Unicode text, each charset line's letter codes become the letters they
// are in that line's charset, whatever charset the other lines' codes are in; the rest of every
// line is the report's own text.
TEST(CharsetReport, InUtf8EachLineShowsItsOwnCharsetsLetters) {
  constexpr LetterOwnership ownership = BuildOwnership();
  const ByteHistogram histogram = FifteenBytes();
  const ReportText report = ReportCharsets(histogram, ownership, true);
  const std::vector<std::string> expected = {
      std::string(Header),
      "    60%  *!   772/774/775                                  .........\u0105....\u0161...",
      "    40%       Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257     .....\u0160............",
      std::string(UniqueLegend),
      std::string(ExclusiveLegend),
  };
  ASSERT_EQ(report.count, expected.size());
  for (std::size_t i = 0; i < report.count; ++i) {
    EXPECT_EQ(InUtf8(report.lines[i]).View(), expected[i]) << i;
  }
  // Every letter of every charset, each alone in its report.
  constexpr std::string_view all =
      "\u0104\u010C\u0118\u0116\u012E\u0160\u0172\u016A\u017D"
      "\u0105\u010D\u0119\u0117\u012F\u0161\u0173\u016B\u017E";
  for (CharsetId id = FirstEightBitCharset; id < CharsetCount; ++id) {
    SCOPED_TRACE(CharsetRegistry[id].displayName);
    ByteHistogram letters;
    for (const std::uint8_t code : CharsetRegistry[id].letterRow) {
      letters.counts[code] = 1;
    }
    const ReportText lettered = ReportCharsets(letters, ownership, true);
    bool found = false;
    for (std::size_t i = 0; i < lettered.count; ++i) {
      const ReportLine& line = lettered.lines[i];
      const Utf8ReportLine utf8 = InUtf8(line);
      const std::string_view shown = utf8.View();
      const std::string_view raw = line.View();
      ASSERT_GE(raw.size(), LetterCount);
      // The letters are the last LetterCount bytes of a raw line, one byte each; a line marked
      // AsciiCharset must come through whole. The size check above keeps the subtraction from
      // wrapping.
      const std::size_t ascii =
          line.seenCharset == AsciiCharset ? raw.size() : raw.size() - LetterCount;
      EXPECT_EQ(shown.substr(0, ascii), raw.substr(0, ascii));
      if (line.seenCharset == id) {
        found = true;
        EXPECT_EQ(shown.substr(ascii), all);
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST(CharsetReport, EqualScoresListLowerCharsetFirst) {
  const std::vector<std::string> expected = {
      std::string(Header),
      "    50%   !   Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257     .\xC8................",
      "    50%   !   Latin-4/ISO-8859-4/Latin-6/ISO-8859-10       .\xC8................",
      std::string(ExclusiveLegend),
  };
  // Each charset scores 3 of a total of 6. Both have every code seen and get '!', but neither has
  // one of its own, so there is no '*' and no legend for it.
  EXPECT_EQ(Report(Counts({{0xC8, 3}})), expected);
}

TEST(CharsetReport, PercentagesAreTruncated) {
  // 0xD0 is a letter of charsets 1 and 4, 0xD1 of charset 1 only: scores 2 and 1.
  const std::vector<std::string> lines = Report(Counts({{0xD0, 1}, {0xD1, 1}}));
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[1].substr(0, 14), "    66%  *!   ");
  EXPECT_EQ(lines[2].substr(0, 14), "    33%       ");
}

TEST(CharsetReport, OnlyIbmBalticLetters) {
  const std::vector<std::string> expected = {
      std::string(Header),
      "   100%  *!   770 (IBM Baltic)                             \x8F.......\x92\x85........",
      std::string(UniqueLegend),
      std::string(ExclusiveLegend),
  };
  // All twelve letters belong to one charset, so it scores 12 of 12. Codes stand in fixed letter
  // columns, not by value or count: 0x8F first, 0x92 ninth, 0x85 tenth.
  EXPECT_EQ(Report(Counts({{0x8F, 1}, {0x92, 4}, {0x85, 7}})), expected);
}

TEST(CharsetReport, NoLettersMessages) {
  ByteHistogram asciiOnly = Counts({{'A', 40}, {'e', 12}, {0x0D, 3}, {0x0A, 3}, {0x80 - 1, 2}});
  EXPECT_EQ(Report(asciiOnly, true), std::vector<std::string>{"No Lithuanian letters found"});
  EXPECT_EQ(Report(ByteHistogram{}, false),
            std::vector<std::string>{"No Lithuanian letters found in first kilobyte"});
  // High bytes that are letters of no charset do not count either.
  EXPECT_EQ(Report(Counts({{0x81, 9}, {0xFF, 9}})).front(), "No Lithuanian letters found");
}

TEST(CharsetReport, LinesKeepTheirWidthsAndMarks) {
  ByteHistogram all;
  for (std::size_t b = 0x80; b < 256; ++b) {
    all.counts[b] = b;
  }
  const std::vector<std::string> lines = Report(all);
  // Header, five charsets and one legend: no charset has all the letter codes seen, so the legend
  // for '!' is left out.
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_EQ(lines[0].size(), 74U);
  EXPECT_EQ(lines[6], UniqueLegend);
  for (std::size_t i = 1; i <= 5; ++i) {
    // 14 columns of percentage and marks, 45 of name and 18 of letters make 77; the marks are at 9
    // and 10, counted from 0.
    EXPECT_EQ(lines[i].size(), 77U) << lines[i];
    EXPECT_EQ(lines[i].substr(9, 2), "* ") << "every charset has a unique code, none is exclusive";
  }
}

TEST(CharsetReport, CountsBeyondThirtyTwoBits) {
  // More than 2^32 identical letters: one charset, 100%.
  const std::vector<std::string> lines = Report(Counts({{0xB5, 5'000'000'000ULL}}));
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[1].substr(0, 14), "   100%  *!   ");
}

// Sums past 2^64-1 stay at 2^64-1 instead of wrapping: 0xDE is a letter of three charsets, so
// its count adds to three scores and the total three times; two counts in one row add up too.
TEST(CharsetReport, ScoresBeyondSixtyFourBitsSaturate) {
  // 0xDE alone fills three scores, and Latin-7's extra 0xD0 cannot raise its score further. The
  // total is capped at the same value, so three lines read 100%, listed in charset order as
  // equals. 775 scores 1 and is still listed, at 0%.
  std::vector<std::string> lines = Report(Counts({{0xDE, UINT64_MAX}, {0xD0, 1}}));
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_EQ(lines[1].substr(0, 14), "   100%       ") << lines[1];  // 771/773/KBL
  EXPECT_EQ(lines[2].substr(0, 14), "   100%   !   ") << lines[2];  // Latin-7, also 0xD0
  EXPECT_EQ(lines[3].substr(0, 14), "   100%       ") << lines[3];  // Latin-4
  EXPECT_EQ(lines[4].substr(0, 14), "     0%       ") << lines[4];  // 775, one 0xD0
  EXPECT_NE(lines[1].find("771/773/KBL"), std::string::npos);
  EXPECT_NE(lines[4].find("772/774/775"), std::string::npos);
  EXPECT_EQ(lines[5], ExclusiveLegend);

  // Each count is 2^63, so a plain 64-bit sum would be exactly 0.
  lines = Report(Counts({{0xB5, UINT64_MAX / 2 + 1}, {0xB6, UINT64_MAX / 2 + 1}}));
  ASSERT_EQ(lines.size(), 4U) << "a wrapped score of 0 would leave the charset out";
  EXPECT_EQ(lines[1].substr(0, 14), "   100%  *!   ");
}

TEST(Percentage, ExactAtAnyWidth) {
  struct Case {
    std::uint64_t score, total;
    unsigned expected;
  };
  // 21,474,837 times 100 is 2,147,483,700, just past a signed 32-bit integer, and the scores near
  // 2^64 cannot be multiplied by 100 in 64 bits. The last score is 67 times a rounded-down
  // hundredth, slightly under 67%, so it truncates to 66.
  const Case cases[] = {
      {2, 3, 66},
      {1, 3, 33},
      {3, 3, 100},
      {0, 7, 0},
      {21'474'837, 42'949'674, 50},
      {UINT64_MAX, UINT64_MAX, 100},
      {UINT64_MAX - 1, UINT64_MAX, 99},
      {UINT64_MAX / 3, UINT64_MAX, 33},
      {(UINT64_MAX / 100) * 67, UINT64_MAX, 66},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Percentage(c.score, c.total), c.expected) << c.score << " / " << c.total;
  }
}

}  // namespace
}  // namespace korvane::core
