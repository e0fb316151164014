// The public histogram and the core's hold the same 256 counters; these copy between them, and
// FillReport gives the report as data, which the verdict also carries.
#pragma once

#include <algorithm>

#include "detect/byte_histogram.h"
#include "korvane/korvane.h"

namespace korvane::lib {

inline korvane::core::ByteHistogram FromPublic(const korvane_histogram& histogram) {
  korvane::core::ByteHistogram counts;
  std::copy(std::begin(histogram.counts), std::end(histogram.counts), counts.counts.begin());
  return counts;
}

inline void ToPublic(const korvane::core::ByteHistogram& counts, korvane_histogram& histogram) {
  std::copy(counts.counts.begin(), counts.counts.end(), std::begin(histogram.counts));
}

void FillReport(const korvane::core::ByteHistogram& histogram, korvane_report& report);

}  // namespace korvane::lib
