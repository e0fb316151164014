// What well-formed UTF-8 is, byte by byte: the length a lead byte announces and the range its
// second byte must fall in (no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <cstdint>

namespace korvane::core {

// 1 for ASCII, 2 to 4 for a valid lead byte, 0 for a byte no character starts with.
constexpr unsigned Utf8LengthOf(std::uint8_t lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead < 0xC2) {
    return 0;
  }
  if (lead < 0xE0) {
    return 2;
  }
  if (lead < 0xF0) {
    return 3;
  }
  return lead < 0xF5 ? 4 : 0;
}

// Whether the byte after a lead byte of length 2 to 4 may follow it.
constexpr bool Utf8SecondByteFits(std::uint8_t lead, std::uint8_t second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return second >= 0x80 && second <= 0xBF;
  }
}

constexpr bool IsUtf8Continuation(std::uint8_t byte) {
  return (byte & 0xC0U) == 0x80U;
}

}  // namespace korvane::core
