// Counting and the classic detection report through the C API, as data and as `vrk`'s text.
#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "core/detect/byte_histogram.h"
#include "core/detect/charset_report.h"
#include "core/detect/charset_scores.h"
#include "korvane/korvane.h"
#include "lib/histogram_view.h"

namespace {

constexpr vrk::LetterOwnership Ownership = vrk::BuildOwnership();
constexpr std::string_view LineEnd = "\r\n";

}  // namespace

namespace korvane_lib {

void FillReport(const vrk::ByteHistogram& histogram, korvane_report& report) {
  report = korvane_report{};
  vrk::CharsetScores scores = vrk::ScoreCharsets(histogram, Ownership);
  report.total = scores.total;
  if (scores.total == 0) {
    return;
  }
  // The same ranking as the printed report: highest score first, the lower entry on a tie.
  for (;;) {
    std::uint64_t best = 0;
    vrk::CharsetId chosen = 0;
    for (vrk::CharsetId id = vrk::FirstEightBitCharset; id < vrk::CharsetCount; ++id) {
      if (scores.perCharset[id].score > best) {
        best = scores.perCharset[id].score;
        chosen = id;
      }
    }
    if (best == 0) {
      break;
    }
    korvane_report_row& row = report.rows[report.row_count++];
    const vrk::CharsetScore& charset = scores.perCharset[chosen];
    row.entry = chosen;
    row.percent = vrk::Percentage(charset.score, scores.total);
    row.score = charset.score;
    row.unique = charset.hasUnique ? 1 : 0;
    row.exclusive = charset.exclusive ? 1 : 0;
    std::size_t i = 0;
    for (const std::uint8_t code : vrk::CharsetRegistry[chosen].letterRow) {
      row.seen[i++] = histogram.counts[code] > 0 ? static_cast<char>(code) : '.';
    }
    row.seen[i] = '\0';
    scores.perCharset[chosen].score = 0;
  }
}

}  // namespace korvane_lib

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
  vrk::ByteHistogram counts = korvane_lib::FromPublic(*histogram);
  vrk::AddBytes(counts, std::span(static_cast<const unsigned char*>(data), size));
  korvane_lib::ToPublic(counts, *histogram);
}

void korvane_report_data(const korvane_histogram* histogram, korvane_report* report) {
  if (report == nullptr) {
    return;
  }
  if (histogram == nullptr) {
    korvane_lib::FillReport(vrk::ByteHistogram{}, *report);
    return;
  }
  korvane_lib::FillReport(korvane_lib::FromPublic(*histogram), *report);
}

size_t korvane_report_text(const korvane_histogram* histogram, int whole_file, char* buffer,
                           size_t capacity) {
  const vrk::ByteHistogram counts =
      histogram == nullptr ? vrk::ByteHistogram{} : korvane_lib::FromPublic(*histogram);
  const vrk::ReportText report = vrk::ReportCharsets(counts, Ownership, whole_file != 0);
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
