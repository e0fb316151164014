// How often each byte value occurs in an input. Counters are 64-bit, so no input is too large.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vrk {

struct ByteHistogram {
  std::array<std::uint64_t, 256> counts{};
};

inline void ClearHistogram(ByteHistogram& histogram) {
  histogram.counts.fill(0);
}

inline void AddBytes(ByteHistogram& histogram, std::span<const unsigned char> bytes) {
  for (const unsigned char b : bytes) {
    ++histogram.counts[b];
  }
}

}  // namespace vrk
