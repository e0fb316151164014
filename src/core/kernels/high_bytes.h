// Finding the bytes of 0x80 and above in a buffer, 64 bytes per step. Every national-letter code
// of the 8-bit charsets is such a byte, so counting and translating can step over ASCII runs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace korvane::core {

inline constexpr std::size_t HighScanStep = 64;
inline constexpr bool HighScanIsVector =
#if defined(__SSE2__) || defined(__wasm_simd128__)
    true;
#else
    false;
#endif

namespace high_bytes_detail {

// Bit k set when p[k] >= 0x80, for k < count.
inline std::uint64_t HighMaskBytewise(const unsigned char* p, std::size_t count) {
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < count; ++k) {
    mask |= static_cast<std::uint64_t>(p[k] >> 7U) << k;
  }
  return mask;
}

// The same for a whole step, eight bytes per word: the multiply gathers the eight top bits of a
// little-endian word into its highest byte, byte k to bit k.
inline std::uint64_t HighMaskPortable(const unsigned char* p) {
  if constexpr (std::endian::native != std::endian::little) {
    return HighMaskBytewise(p, HighScanStep);
  } else {
    std::uint64_t mask = 0;
    for (std::size_t w = 0; w < HighScanStep / 8; ++w) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + 8 * w, 8);
      const std::uint64_t top = ((word & 0x8080808080808080U) * 0x0002040810204081U) >> 56U;
      mask |= top << (8 * w);
    }
    return mask;
  }
}

#if defined(__SSE2__)
inline std::uint64_t HighMaskVector(const unsigned char* p) {
  std::uint64_t mask = 0;
  for (std::size_t v = 0; v < HighScanStep / 16; ++v) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * v));
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(chunk))} << (16 * v);
  }
  return mask;
}
#elif defined(__wasm_simd128__)
inline std::uint64_t HighMaskVector(const unsigned char* p) {
  std::uint64_t mask = 0;
  for (std::size_t v = 0; v < HighScanStep / 16; ++v) {
    mask |=
        std::uint64_t{static_cast<std::uint16_t>(wasm_i8x16_bitmask(wasm_v128_load(p + 16 * v)))}
        << (16 * v);
  }
  return mask;
}
#endif

}  // namespace high_bytes_detail

// Bit k set when p[k] >= 0x80, for the HighScanStep bytes from p. Vector selects SSE2 where the
// build has it; the portable path gives the same on every architecture.
template <bool Vector = HighScanIsVector>
std::uint64_t HighMask(const unsigned char* p) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
  if constexpr (Vector) {
    return high_bytes_detail::HighMaskVector(p);
  }
#endif
  return high_bytes_detail::HighMaskPortable(p);
}

// The same for the last count < HighScanStep bytes of a buffer.
inline std::uint64_t HighMaskOfTail(const unsigned char* p, std::size_t count) {
  return high_bytes_detail::HighMaskBytewise(p, count);
}

// The index of the lowest set bit of a mask; the last index of a step when none is set, so that a
// fixed number of lookups can run without a branch on how many bits there are.
inline std::size_t LowestOrLast(std::uint64_t mask) {
  return static_cast<std::size_t>(std::countr_zero(mask | std::uint64_t{1} << (HighScanStep - 1)));
}

}  // namespace korvane::core
