// What well-formed UTF-8 is, byte by byte: the length a lead byte announces and the range its
// second byte must fall in (no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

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

// One character read from the start of bytes: its length and value. The length is 0 where the
// bytes are not UTF-8, or the negative of how many bytes there are when they end inside a
// character that is well formed so far.
struct Utf8Read {
  int length = 0;
  std::uint32_t character = 0;
};

constexpr Utf8Read ReadUtf8(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    return {};
  }
  const std::uint8_t lead = bytes[0];
  const unsigned length = Utf8LengthOf(lead);
  if (length == 0) {
    return {};
  }
  std::uint32_t c = length == 1 ? lead : lead & (0x7FU >> length);
  for (unsigned k = 1; k < length; ++k) {
    if (k == bytes.size()) {
      return {-static_cast<int>(k), 0};
    }
    const std::uint8_t next = bytes[k];
    if (k == 1 ? !Utf8SecondByteFits(lead, next) : !IsUtf8Continuation(next)) {
      return {};
    }
    c = c << 6U | (next & 0x3FU);
  }
  return {static_cast<int>(length), c};
}

// The start of a character an earlier piece ended inside.
struct Utf8Pending {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t size = 0;
};

// A cut character joined with the start of the next piece: the bytes it has now, how many of
// them came from the piece, and what they read as (still cut when the piece is too short).
struct Utf8Joined {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t size = 0;
  std::size_t taken = 0;
  Utf8Read read;
};

constexpr Utf8Joined JoinCut(const Utf8Pending& pending, std::span<const std::uint8_t> next) {
  Utf8Joined joined{pending.bytes, pending.size, 0, {}};
  while (joined.size < joined.bytes.size() && joined.taken < next.size()) {
    joined.bytes[joined.size++] = next[joined.taken++];
  }
  joined.read = ReadUtf8(std::span<const std::uint8_t>(joined.bytes).first(joined.size));
  return joined;
}

// The bytes up to the last whole UTF-8 character, for a piece cut from a longer input: a lead
// byte near the end whose character would need more bytes than are left is cut off with what
// follows it.
constexpr std::span<const std::uint8_t> WholeCharacters(std::span<const std::uint8_t> bytes) {
  for (std::size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
    const std::uint8_t byte = bytes[bytes.size() - back];
    if (byte < 0x80) {
      break;
    }
    if (byte >= 0xC0) {
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      return length > back ? bytes.first(bytes.size() - back) : bytes;
    }
  }
  return bytes;
}

}  // namespace korvane::core
