// Counting and the classic detection report through the C API, as data and as `vrk`'s text.
#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "detect/byte_histogram.h"
#include "detect/charset_report.h"
#include "detect/charset_scores.h"
#include "histogram_view.h"
#include "korvane/korvane.h"

namespace {

constexpr korvane::core::LetterOwnership Ownership = korvane::core::BuildOwnership();
constexpr std::string_view LineEnd = "\r\n";

}  // namespace

namespace korvane::lib {

void FillReport(const korvane::core::ByteHistogram& histogram, korvane_report& report) {
  report = korvane_report{};
  korvane::core::CharsetScores scores = korvane::core::ScoreCharsets(histogram, Ownership);
  report.total = scores.total;
  if (scores.total == 0) {
    return;
  }
  // The same ranking as the printed report: highest score first, the lower entry on a tie.
  for (;;) {
    std::uint64_t best = 0;
    korvane::core::CharsetId chosen = 0;
    for (korvane::core::CharsetId id = korvane::core::FirstEightBitCharset;
         id < korvane::core::CharsetCount; ++id) {
      if (scores.perCharset[id].score > best) {
        best = scores.perCharset[id].score;
        chosen = id;
      }
    }
    if (best == 0) {
      break;
    }
    korvane_report_row& row = report.rows[report.row_count++];
    const korvane::core::CharsetScore& charset = scores.perCharset[chosen];
    row.entry = chosen;
    row.percent = korvane::core::Percentage(charset.score, scores.total);
    row.score = charset.score;
    row.unique = charset.hasUnique ? 1 : 0;
    row.exclusive = charset.exclusive ? 1 : 0;
    std::size_t i = 0;
    for (const std::uint8_t code : korvane::core::CharsetRegistry[chosen].letterRow) {
      row.seen[i++] = histogram.counts[code] > 0 ? static_cast<char>(code) : '.';
    }
    row.seen[i] = '\0';
    scores.perCharset[chosen].score = 0;
  }
}

}  // namespace korvane::lib

extern "C" {

void korvane_histogram_clear(korvane_histogram* histogram) {
  if (histogram != nullptr) {
    std::fill(std::begin(histogram->counts), std::end(histogram->counts), 0);
  }
}

void korvane_histogram_add(korvane_histogram* histogram, const void* data, size_t size) {
  if (histogram == nullptr || data == nullptr || size == 0) {
    return;
  }
  korvane::core::ByteHistogram counts = korvane::lib::FromPublic(*histogram);
  korvane::core::AddBytes(counts, std::span(static_cast<const unsigned char*>(data), size));
  korvane::lib::ToPublic(counts, *histogram);
}

void korvane_report_data(const korvane_histogram* histogram, korvane_report* report) {
  if (report == nullptr) {
    return;
  }
  if (histogram == nullptr) {
    korvane::lib::FillReport(korvane::core::ByteHistogram{}, *report);
    return;
  }
  korvane::lib::FillReport(korvane::lib::FromPublic(*histogram), *report);
}

size_t korvane_report_text(const korvane_histogram* histogram, int whole_file, char* buffer,
                           size_t capacity) {
  const korvane::core::ByteHistogram counts =
      histogram == nullptr ? korvane::core::ByteHistogram{} : korvane::lib::FromPublic(*histogram);
  const korvane::core::ReportText report =
      korvane::core::ReportCharsets(counts, Ownership, whole_file != 0);
  std::size_t size = 0;
  const auto append = [&](std::string_view text) {
    if (buffer != nullptr && size < capacity) {
      std::memcpy(buffer + size, text.data(), std::min(text.size(), capacity - size));
    }
    size += text.size();
  };
  for (std::size_t i = 0; i < report.count; ++i) {
    append(report.lines[i].View());
    append(LineEnd);
  }
  return size;
}
}
