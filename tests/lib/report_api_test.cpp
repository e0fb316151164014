#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

korvane_histogram Count(std::string_view text, std::size_t piece) {
  korvane_histogram histogram;
  korvane_histogram_clear(&histogram);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    korvane_histogram_add(&histogram, text.data() + at, std::min(piece, text.size() - at));
  }
  return histogram;
}

std::string Text(const korvane_histogram& histogram, int wholeFile = 1) {
  std::string text(1024, '\0');
  text.resize(korvane_report_text(&histogram, wholeFile, text.data(), text.size()));
  return text;
}

TEST(ReportApi, TextIsTheProgramsReportWithCrLf) {
  const std::string sample = "Labas\xD0\xD0\xD0\xD0\xD0 \xD0\xD0\xD0\xD0\xD0\xD5\xD5\xD5\xD5\xD5.";
  const korvane_histogram histogram = Count(sample, sample.size());
  EXPECT_EQ(
      Text(histogram),
      "Probability   Charset                                      Seen characters\r\n"
      "    60%  *!   772/774/775                                  .........\xD0....\xD5...\r\n"
      "    40%       Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257     .....\xD0............\r\n"
      "  * -- file contains Lithuanian letters unique to this charset\r\n"
      "  ! -- file contains no Lithuanian letters outside of this charset\r\n");
}

TEST(ReportApi, NoLettersInBothWordingsAndShortBuffers) {
  korvane_histogram histogram = Count("plain", 5);
  EXPECT_EQ(Text(histogram), "No Lithuanian letters found\r\n");
  EXPECT_EQ(Text(histogram, 0), "No Lithuanian letters found in first kilobyte\r\n");
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(korvane_report_text(&histogram, 1, small, 3), 29U);
  EXPECT_EQ(std::string_view(small, 4), "No x");
  EXPECT_EQ(korvane_report_text(&histogram, 1, nullptr, 0), 29U);
  EXPECT_EQ(korvane_report_text(nullptr, 1, nullptr, 0), 29U);
}

TEST(ReportApi, PiecesCountAsTheWholeAndAsciiIsNotCounted) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "\xC0\xE8 abc \x85";
  }
  const korvane_histogram whole = Count(text, text.size());
  for (const std::size_t piece : {1U, 7U, 63U, 64U, 65U, 1000U}) {
    const korvane_histogram pieces = Count(text, piece);
    EXPECT_EQ(std::memcmp(&whole, &pieces, sizeof whole), 0) << piece;
  }
  EXPECT_EQ(whole.counts[0xC0], 300U);
  EXPECT_EQ(whole.counts['a'], 0U);
}

TEST(ReportApi, DataFollowsThePrintedRanking) {
  // 0xD0 is a letter of 772/774/775 and of Latin-7, 0xC0 of Latin-7 only.
  const korvane_histogram histogram = Count("\xD0\xD0\xC0\xC0\xC0", 5);
  korvane_report report;
  korvane_report_data(&histogram, &report);
  EXPECT_EQ(report.total, 7U);
  ASSERT_EQ(report.row_count, 2U);
  EXPECT_EQ(report.rows[0].entry, 4);
  EXPECT_EQ(report.rows[0].score, 5U);
  EXPECT_EQ(report.rows[0].percent, 71U);
  EXPECT_EQ(report.rows[0].unique, 1);
  EXPECT_EQ(report.rows[0].exclusive, 1);
  EXPECT_EQ(report.rows[1].exclusive, 0);
  EXPECT_EQ(report.rows[1].entry, 1);
  EXPECT_STREQ(report.rows[1].seen, ".........\xD0........");
  korvane_report_data(nullptr, &report);
  EXPECT_EQ(report.total, 0U);
  EXPECT_EQ(report.row_count, 0U);
}

}  // namespace
