/*
 * Exercises the histogram and report calls of the C API: bytes are counted into a histogram, which
 * is then read out either as printable text or as ranked rows. Count builds the histogram and Text
 * renders it, so most tests only choose input bytes and check what comes out. A histogram has to
 * be cleared before the first add, and a report or line has to carry its struct_size before it is
 * filled, since the library takes the room it may write from that field.
 */
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

// Feeds the text in chunks of `piece` bytes, the last one cut to what remains. `piece` must not be
// zero, or the loop would never advance; an empty text adds nothing and gives a cleared histogram.
korvane_histogram Count(std::string_view text, std::size_t piece) {
  korvane_histogram histogram;
  // The struct is declared without an initialiser, so its counts are indeterminate until this
  // call.
  korvane_histogram_clear(&histogram);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    korvane_histogram_add(&histogram, text.data() + at, std::min(piece, text.size() - at));
  }
  return histogram;
}

// Renders into a buffer of the largest size a report can need, then trims it to the size reported.
// The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
std::string Text(const korvane_histogram& histogram, unsigned flags = 0) {
  std::string text(KORVANE_REPORT_MAX_TEXT, '\0');
  std::size_t size = 0;
  EXPECT_EQ(korvane_report_text(&histogram, flags, text.data(), text.size(), &size), KORVANE_OK);
  text.resize(size);
  return text;
}

TEST(ReportApi, TextIsTheProgramsReportWithCrLf) {
  // Ten 0xD0 and five 0xD5. The 772/774/775 row scores 15 and the Latin-7 row, which lacks 0xD5,
  // scores 10, so of 25 in all they get 60% and 40%.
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
  EXPECT_EQ(Text(histogram, KORVANE_REPORT_QUICK),
            "No Lithuanian letters found in first kilobyte\r\n");
  // Only three of the four bytes are offered as room, so the last x shows that the cut text stays
  // within the size given and gets no terminator.
  char small[4] = {'x', 'x', 'x', 'x'};
  std::size_t size = 0;
  EXPECT_EQ(korvane_report_text(&histogram, 0, small, 3, &size), KORVANE_OUTPUT_FULL);
  // The full length, not the part written: 27 characters and the CR LF.
  EXPECT_EQ(size, 29U);
  EXPECT_EQ(std::string_view(small, 4), "No x");
  // No buffer and no room is a valid way to ask for the size, though the status is still
  // OUTPUT_FULL.
  EXPECT_EQ(korvane_report_text(&histogram, 0, nullptr, 0, &size), KORVANE_OUTPUT_FULL);
  EXPECT_EQ(size, 29U);
  EXPECT_EQ(korvane_report_text(nullptr, 0, nullptr, 0, &size), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_report_text(&histogram, 0, small, 4, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_report_text(&histogram, 8, small, 4, &size), KORVANE_ERROR_INVALID_ARGUMENT);
}

TEST(ReportApi, PiecesCountAsTheWholeAndAsciiIsNotCounted) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    // Eight bytes a round, 2400 in all, of which three a round are high.
    text += "\xC0\xE8 abc \x85";
  }
  const korvane_histogram whole = Count(text, text.size());
  // Pieces of 7 cut the eight-byte pattern at shifting places, 63 to 65 lie around a power of two,
  // and 1000 leaves a shorter last piece of 400.
  for (const std::size_t piece : {1U, 7U, 63U, 64U, 65U, 1000U}) {
    const korvane_histogram pieces = Count(text, piece);
    EXPECT_EQ(std::memcmp(&whole, &pieces, sizeof whole), 0) << piece;
  }
  EXPECT_EQ(whole.counts[0xC0], 300U);
  EXPECT_EQ(whole.counts['a'], 0U);
  korvane_histogram histogram;
  EXPECT_EQ(korvane_histogram_clear(nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_histogram_clear(&histogram), KORVANE_OK);
  // A null pointer is accepted only with a length of zero; the next call shows it refused with
  // one.
  EXPECT_EQ(korvane_histogram_add(&histogram, nullptr, 0), KORVANE_OK);
  EXPECT_EQ(korvane_histogram_add(&histogram, nullptr, 1), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_histogram_add(nullptr, "a", 1), KORVANE_ERROR_INVALID_ARGUMENT);
}

TEST(ReportApi, DataFollowsThePrintedRanking) {
  // 0xD0 is a letter of 772/774/775 and of Latin-7, 0xC0 of Latin-7 only.
  const korvane_histogram histogram = Count("\xD0\xD0\xC0\xC0\xC0", 5);
  korvane_report report = KORVANE_REPORT_INIT;
  ASSERT_EQ(korvane_report_data(&histogram, &report), KORVANE_OK);
  // The total sums the scores of the rows, not the bytes: the two 0xD0 count for both entries, so
  // 5 + 2 = 7 from five bytes. The first row's share is 500 / 7, cut to 71.
  EXPECT_EQ(report.total, 7U);
  ASSERT_EQ(report.row_count, 2U);
  EXPECT_EQ(report.rows[0].entry, 4);
  EXPECT_EQ(report.rows[0].score, 5U);
  EXPECT_EQ(report.rows[0].percent, 71U);
  EXPECT_EQ(report.rows[0].unique, 1);
  EXPECT_EQ(report.rows[0].exclusive, 1);
  // 0xC0 was seen and is no letter of this entry, so the row cannot be exclusive.
  EXPECT_EQ(report.rows[1].exclusive, 0);
  EXPECT_EQ(report.rows[1].entry, 1);
  EXPECT_STREQ(report.rows[1].seen, ".........\xD0........");
  const korvane_histogram empty = Count("", 1);
  // The same report is filled again, so the zeros below also show that the earlier total and row
  // count do not linger.
  ASSERT_EQ(korvane_report_data(&empty, &report), KORVANE_OK);
  EXPECT_EQ(report.total, 0U);
  EXPECT_EQ(report.row_count, 0U);
}

// Each row again through the accessor whose struct can grow, as far as the rows and the
// report's size go.
TEST(ReportApi, LinesAreTheRowsThroughAStructThatGrows) {
  const korvane_histogram histogram = Count("\xD0\xD0\xC0\xC0\xC0", 5);
  korvane_report report = KORVANE_REPORT_INIT;
  ASSERT_EQ(korvane_report_data(&histogram, &report), KORVANE_OK);
  for (std::size_t i = 0; i < report.row_count; ++i) {
    korvane_report_line line = KORVANE_REPORT_LINE_INIT;
    ASSERT_EQ(korvane_report_line_get(&report, i, &line), KORVANE_OK);
    EXPECT_EQ(line.struct_size, sizeof line);
    EXPECT_EQ(line.entry, report.rows[i].entry);
    EXPECT_EQ(line.percent, report.rows[i].percent);
    EXPECT_EQ(line.score, report.rows[i].score);
    EXPECT_EQ(line.unique, report.rows[i].unique);
    EXPECT_EQ(line.exclusive, report.rows[i].exclusive);
    EXPECT_STREQ(line.seen, report.rows[i].seen);
  }
  korvane_report_line line = KORVANE_REPORT_LINE_INIT;
  // The row count is itself one past the last valid index.
  EXPECT_EQ(korvane_report_line_get(&report, report.row_count, &line),
            KORVANE_ERROR_INVALID_ARGUMENT);
  // row_count still says two, but the claimed size now ends after the first row, so index 1 is
  // refused by the size alone.
  report.struct_size = offsetof(korvane_report, rows) + sizeof(korvane_report_row);
  EXPECT_EQ(korvane_report_line_get(&report, 0, &line), KORVANE_OK);
  EXPECT_EQ(korvane_report_line_get(&report, 1, &line), KORVANE_ERROR_INVALID_ARGUMENT);
  // A line with room for nothing but its own size field is refused, even for a row that exists.
  line.struct_size = sizeof(size_t);
  EXPECT_EQ(korvane_report_line_get(&report, 0, &line), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_report_line_get(nullptr, 0, &line), KORVANE_ERROR_INVALID_ARGUMENT);
}

// On equal scores the lower entry comes first, in the data as in the text.
TEST(ReportApi, EqualScoresListTheLowerEntryFirst) {
  // 0xC8 is Č in Latin-7 (entry 4) and in Latin-4 (entry 5), and a letter of no other entry.
  const korvane_histogram histogram = Count("\xC8\xC8\xC8", 3);
  korvane_report report = KORVANE_REPORT_INIT;
  ASSERT_EQ(korvane_report_data(&histogram, &report), KORVANE_OK);
  ASSERT_EQ(report.row_count, 2U);
  EXPECT_EQ(report.rows[0].entry, 4);
  EXPECT_EQ(report.rows[1].entry, 5);
  EXPECT_EQ(report.rows[0].score, report.rows[1].score);
  const std::string text = Text(histogram);
  EXPECT_LT(text.find("Latin-7"), text.find("Latin-4"));
}

// A caller built with room for fewer rows gets as many as it holds, and is told the rest did not
// fit; a size below the fixed fields is refused.
TEST(ReportApi, ReportHoldsNoMoreRowsThanItsSizeSays) {
  const korvane_histogram histogram = Count("\xD0\xD0\xC0\xC0\xC0", 5);
  korvane_report report = KORVANE_REPORT_INIT;
  report.struct_size = offsetof(korvane_report, rows) + sizeof(korvane_report_row);
  // A mark in the row just past the claimed size; the memory is really there, so a stray write
  // would show as a changed value.
  report.rows[1].entry = -5;
  ASSERT_EQ(korvane_report_data(&histogram, &report), KORVANE_OUTPUT_FULL);
  EXPECT_EQ(report.row_count, 1U);
  EXPECT_EQ(report.rows[0].entry, 4);
  EXPECT_EQ(report.rows[1].entry, -5);
  EXPECT_EQ(report.struct_size, offsetof(korvane_report, rows) + sizeof(korvane_report_row));
  report.struct_size = offsetof(korvane_report, rows) - 1;
  EXPECT_EQ(korvane_report_data(&histogram, &report), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_report_data(nullptr, &report), KORVANE_ERROR_INVALID_ARGUMENT);
}

}  // namespace
