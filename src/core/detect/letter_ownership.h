// Which charsets each byte is a national letter of, and whether it is a letter of one charset
// only. Derived from the registry; detection reads it for every input.
#pragma once

#include <array>
#include <cstdint>

#include "charset/charset_registry.h"

namespace korvane::core {

enum class Owner : std::uint8_t { None = 0, Shared = 1, Unique = 2 };

struct LetterOwnership {
  std::array<bool, 256> isLetter{};
  std::array<std::array<Owner, 256>, CharsetCount> owner{};  // row 0 (ASCII) stays None
};

constexpr LetterOwnership BuildOwnership() {
  LetterOwnership ownership{};
  std::array<int, 256> occurrences{};
  for (std::size_t id = FirstEightBitCharset; id < CharsetCount; ++id) {
    for (const std::uint8_t code : CharsetRegistry[id].letterRow) {
      ++occurrences[code];
      ownership.isLetter[code] = true;
    }
  }
  for (std::size_t id = FirstEightBitCharset; id < CharsetCount; ++id) {
    for (const std::uint8_t code : CharsetRegistry[id].letterRow) {
      ownership.owner[id][code] = occurrences[code] == 1 ? Owner::Unique : Owner::Shared;
    }
  }
  return ownership;
}

}  // namespace korvane::core
