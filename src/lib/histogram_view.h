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

// Fills as many rows as the report's struct_size holds; KORVANE_OUTPUT_FULL when that is not all,
// KORVANE_ERROR_INVALID_ARGUMENT for a NULL report or one too small for its header.
korvane_status FillReport(const korvane::core::ByteHistogram& histogram, korvane_report* report);

}  // namespace korvane::lib
