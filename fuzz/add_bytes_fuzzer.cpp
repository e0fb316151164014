// Counting arbitrary bytes, added in two pieces split anywhere: each counter of a byte of 0x80 and
// above is the number of times that byte occurs, whatever the length and alignment of the pieces,
// and the ASCII counters, which detection never reads, stay 0; the portable path agrees.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "detect/byte_histogram.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvane_fuzz::Require;
  if (size < 1) {
    return 0;
  }
  const std::span<const unsigned char> bytes(data + 1, size - 1);
  const std::size_t split = data[0] % (bytes.size() + 1);

  korvane::core::ByteHistogram histogram;
  korvane::core::AddBytes(histogram, bytes.first(split));
  korvane::core::AddBytes(histogram, bytes.subspan(split));

  std::array<std::uint64_t, 256> expected{};
  for (const unsigned char b : bytes) {
    if (b >= 0x80) {
      ++expected[b];
    }
  }
  Require(histogram.counts == expected, "each high counter counts its byte; ASCII ones stay 0");
  korvane::core::ByteHistogram portable;
  korvane::core::AddBytes<false>(portable, bytes);
  Require(portable.counts == expected, "the portable path counts as the vector path does");
  korvane::core::ClearHistogram(histogram);
  Require(histogram.counts == std::array<std::uint64_t, 256>{}, "clearing zeroes every counter");
  return 0;
}
