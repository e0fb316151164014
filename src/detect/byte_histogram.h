// How often each byte value of 0x80 and above occurs in an input: every letter code detection
// scores and reports is such a byte, so ASCII bytes are stepped over and their counts stay 0.
// Counters are 64-bit, so no input is too large.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "charset/high_bytes.h"

namespace vrk {

struct ByteHistogram {
  std::array<std::uint64_t, 256> counts{};
};

inline void ClearHistogram(ByteHistogram& histogram) {
  histogram.counts.fill(0);
}

template <bool Vector = HighScanIsVector>
void AddBytes(ByteHistogram& histogram, std::span<const unsigned char> bytes) {
  ForEachHighByte<Vector>(bytes, [&](std::size_t i) { ++histogram.counts[bytes[i]]; });
}

}  // namespace vrk
