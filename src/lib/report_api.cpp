// Counting and the classic detection report through the C API, as data and as `vrk`'s text.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "detect/byte_histogram.h"
#include "detect/charset_report.h"
#include "detect/charset_scores.h"
#include "histogram_view.h"
#include "korvane/korvane.h"
#include "sized_struct.h"

namespace {

// Counts bytes into a caller's histogram, scores the charsets from it and returns the ranking as a
// sized struct or as text. A caller clears the histogram, adds data in as many calls as it likes,
// then asks for either form; korvane_report_line_get picks single rows out of a filled report.
// FillReport also serves korvane_detector_report, which hands it a document's histogram. Both
// forms score with the one Ownership table, built at compile time.
constexpr korvane::core::LetterOwnership Ownership = korvane::core::BuildOwnership();
constexpr std::string_view LineEnd = "\r\n";
// The part of a report before its rows; the space struct_size leaves beyond it decides how many
// rows fit.
constexpr std::size_t RowsStart = offsetof(korvane_report, rows);

}  // namespace

namespace korvane::lib {

korvane_status FillReport(const korvane::core::ByteHistogram& histogram, korvane_report* report) {
  if (!Fits(report, RowsStart)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  // The division drops a partial row: space for two and a half rows gives a room of 2. Fits has
  // already ruled out a size below RowsStart, which would make the subtraction wrap.
  const std::size_t room = std::min<std::size_t>(
      (report->struct_size - RowsStart) / sizeof(korvane_report_row), KORVANE_REPORT_MAX_ROWS);
  korvane_report filled{};
  const korvane::core::CharsetScores scores = korvane::core::ScoreCharsets(histogram, Ownership);
  filled.total = scores.total;
  korvane_status status = KORVANE_OK;
  // The same ranking as the printed report.
  const korvane::core::RankedCharsets ranked = korvane::core::RankCharsets(scores);
  for (std::size_t rank = 0; rank < ranked.count; ++rank) {
    const korvane::core::CharsetId chosen = ranked.ids[rank];
    // Tested before a row is added, so a full report is an error only if another row is waiting:
    // with room for 2, two charsets give KORVANE_OK and three give KORVANE_OUTPUT_FULL.
    if (filled.row_count == room) {
      status = KORVANE_OUTPUT_FULL;
      break;
    }
    korvane_report_row& row = filled.rows[filled.row_count++];
    const korvane::core::CharsetScore& charset = scores.perCharset[chosen];
    row.entry = chosen;
    row.percent = korvane::core::Percentage(charset.score, scores.total);
    row.score = charset.score;
    row.unique = charset.hasUnique ? 1 : 0;
    row.exclusive = charset.exclusive ? 1 : 0;
    std::size_t i = 0;
    for (const std::uint8_t code : korvane::core::CharsetRegistry[chosen].letterRow) {
      // Shows the raw byte in the charset's own encoding, or a dot where the histogram has none,
      // so positions always line up with letterRow.
      row.seen[i++] = histogram.counts[code] > 0 ? static_cast<char>(code) : '.';
    }
    row.seen[i] = '\0';
  }
  // Runs for a full report too: the best rows and the total reach the caller along with
  // KORVANE_OUTPUT_FULL.
  Deliver(filled, *report);
  return status;
}

}  // namespace korvane::lib

extern "C" {

korvane_status korvane_histogram_clear(korvane_histogram* histogram) {
  if (histogram == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  // korvane_histogram_add only adds to what is there, so counts must be zeroed before the first
  // use.
  std::fill(std::begin(histogram->counts), std::end(histogram->counts), 0);
  return KORVANE_OK;
}

korvane_status korvane_histogram_add(korvane_histogram* histogram, const void* data, size_t size) {
  if (histogram == nullptr || (data == nullptr && size > 0)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  if (size == 0) {
    return KORVANE_OK;
  }
  // The counts go to the core's form and back on each call, which is how they accumulate over
  // several calls.
  korvane::core::ByteHistogram counts = korvane::lib::FromPublic(*histogram);
  korvane::core::AddBytes(counts, std::span(static_cast<const unsigned char*>(data), size));
  korvane::lib::ToPublic(counts, *histogram);
  return KORVANE_OK;
}

korvane_status korvane_report_data(const korvane_histogram* histogram, korvane_report* report) {
  if (histogram == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  return korvane::lib::FillReport(korvane::lib::FromPublic(*histogram), report);
}

korvane_status korvane_report_line_get(const korvane_report* report, size_t index,
                                       korvane_report_line* line) {
  if (!korvane::lib::Fits(report, RowsStart) ||
      !korvane::lib::Fits(line, offsetof(korvane_report_line, seen) + sizeof line->seen)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  // Must match the room in FillReport. A row_count of 5 in a struct with space for 3 rows allows
  // indexes 0 to 2 only, so no row is read beyond the caller's struct.
  const std::size_t room = std::min<std::size_t>(
      (report->struct_size - RowsStart) / sizeof(korvane_report_row), KORVANE_REPORT_MAX_ROWS);
  if (index >= std::min(report->row_count, room)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  const korvane_report_row& row = report->rows[index];
  // The leading 0 is struct_size, which Deliver replaces with the caller's own.
  korvane_report_line filled{0, row.entry, row.percent, row.score, row.unique, row.exclusive, {}};
  std::memcpy(filled.seen, row.seen, sizeof filled.seen);
  korvane::lib::Deliver(filled, *line);
  return KORVANE_OK;
}

korvane_status korvane_report_text(const korvane_histogram* histogram, unsigned flags, char* buffer,
                                   size_t capacity, size_t* size) {
  if (histogram == nullptr || size == nullptr || (buffer == nullptr && capacity > 0) ||
      (flags & ~KORVANE_REPORT_QUICK) != 0) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  const korvane::core::ReportText report = korvane::core::ReportCharsets(
      korvane::lib::FromPublic(*histogram), Ownership, (flags & KORVANE_REPORT_QUICK) == 0);
  std::size_t whole = 0;
  // Copies what fits but counts everything. With capacity 10 and 8 bytes used, a text of 5 copies
  // 2 and raises whole to 13; later texts only add to the count. A null buffer with capacity 0 is
  // never touched and so measures the report.
  const auto append = [&](std::string_view text) {
    if (whole < capacity) {
      std::memcpy(buffer + whole, text.data(), std::min(text.size(), capacity - whole));
    }
    whole += text.size();
  };
  for (std::size_t i = 0; i < report.count; ++i) {
    append(report.lines[i].View());
    append(LineEnd);
  }
  *size = whole;
  // An exact fit is a success, as no terminating NUL is written or counted.
  return whole > capacity ? KORVANE_OUTPUT_FULL : KORVANE_OK;
}
}
