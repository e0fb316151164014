// How often each byte value of 0x80 and above occurs in an input: every letter code detection
// scores and reports is such a byte, so ASCII bytes are stepped over and their counts stay 0.
// Counters are 64-bit, so no input is too large.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernels/high_bytes.h"

namespace korvane::core {

struct ByteHistogram {
  std::array<std::uint64_t, 256> counts{};
};

inline void ClearHistogram(ByteHistogram& histogram) {
  histogram.counts.fill(0);
}

namespace byte_histogram_detail {

// A step with more high bytes than this is counted whole: every byte, into four tables in turn so
// that repeated letters do not wait on one counter, the ASCII ones dropped when the tables are
// added up. Dense text then costs a fixed few instructions a byte, not a lookup loop that
// mispredicts its end.
inline constexpr int DenseStep = 12;
// Small counters may not overflow: each table gains at most HighScanStep / 4 a step.
inline constexpr std::size_t DenseChunk = std::size_t{1} << 30U;

using DenseTables = std::array<std::array<std::uint32_t, 256>, 4>;

inline void CountWholeStep(DenseTables& tables, const unsigned char* step) {
  // Byte loads measure faster here than shifting bytes out of 64-bit words.
  for (std::size_t i = 0; i < HighScanStep; i += 4) {
    ++tables[0][step[i]];
    ++tables[1][step[i + 1]];
    ++tables[2][step[i + 2]];
    ++tables[3][step[i + 3]];
  }
}

template <bool Vector>
void AddChunk(ByteHistogram& histogram, DenseTables& tables, std::span<const unsigned char> bytes) {
  // Most steps of Lithuanian text hold no more high bytes than this; these are counted without a
  // branch, adding 0 for the lookups past the last one.
  constexpr int Unconditional = 6;
  bool dense = false;
  std::size_t start = 0;
  for (; start + HighScanStep <= bytes.size(); start += HighScanStep) {
    const unsigned char* const step = bytes.data() + start;
    std::uint64_t mask = HighMask<Vector>(step);
    if (mask == 0) {
      continue;
    }
    if (std::popcount(mask) > DenseStep) {
      if (!dense) {
        dense = true;
        for (auto& table : tables) {
          table.fill(0);
        }
      }
      CountWholeStep(tables, step);
      continue;
    }
    for (int k = 0; k < Unconditional; ++k) {
      histogram.counts[step[LowestOrLast(mask)]] += mask != 0 ? 1U : 0U;
      mask &= mask - 1;
    }
    for (; mask != 0; mask &= mask - 1) {
      ++histogram.counts[step[LowestOrLast(mask)]];
    }
  }
  const unsigned char* const tail = bytes.data() + start;
  for (std::uint64_t mask = HighMaskOfTail(tail, bytes.size() - start); mask != 0;
       mask &= mask - 1) {
    ++histogram.counts[tail[LowestOrLast(mask)]];
  }
  if (dense) {
    for (std::size_t b = 0x80; b < 0x100; ++b) {
      histogram.counts[b] +=
          std::uint64_t{tables[0][b]} + tables[1][b] + tables[2][b] + tables[3][b];
    }
  }
}

}  // namespace byte_histogram_detail

// Adds the input's bytes of 0x80 and above to the counters. Vector selects SSE2 masks where the
// build has them; the portable path gives the same on every architecture.
template <bool Vector = HighScanIsVector>
void AddBytes(ByteHistogram& histogram, std::span<const unsigned char> bytes) {
  byte_histogram_detail::DenseTables tables;
  for (std::size_t at = 0; at < bytes.size(); at += byte_histogram_detail::DenseChunk) {
    byte_histogram_detail::AddChunk<Vector>(
        histogram, tables,
        bytes.subspan(at, std::min(byte_histogram_detail::DenseChunk, bytes.size() - at)));
  }
}

}  // namespace korvane::core
