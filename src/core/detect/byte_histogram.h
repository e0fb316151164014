// How often each byte value of 0x80 and above occurs in an input: every letter code detection
// scores and reports is such a byte, so ASCII bytes are stepped over and their counts stay 0.
// Counters are 64-bit, so no input is too large.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/kernels/high_bytes.h"

namespace vrk {

struct ByteHistogram {
  std::array<std::uint64_t, 256> counts{};
};

inline void ClearHistogram(ByteHistogram& histogram) {
  histogram.counts.fill(0);
}

template <bool Vector = HighScanIsVector>
void AddBytes(ByteHistogram& histogram, std::span<const unsigned char> bytes) {
  // Most steps of Lithuanian text hold no more high bytes than this; these are counted without a
  // branch, adding 0 for the lookups past the last one.
  constexpr int Unconditional = 6;
  std::size_t start = 0;
  for (; start + HighScanStep <= bytes.size(); start += HighScanStep) {
    const unsigned char* const step = bytes.data() + start;
    std::uint64_t mask = HighMask<Vector>(step);
    if (mask == 0) {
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
}

}  // namespace vrk
