// The inputs of the verdict tests: text as the bytes the core reads, UTF-8 text in a page, and
// whether two pages read bytes alike.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "codepage/code_pages.h"
#include "codepage/codec_tables.h"

namespace korvane_test {

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// UTF-8 text in a page; every character must be in it.
inline std::string Encode(std::string_view utf8, korvane::core::CodePageId page) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t c = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t k = 1; k < length; ++k) {
      c = c << 6U | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3FU);
    }
    const int b = c < 0x80 ? static_cast<int>(c)
                           : korvane::core::EncodeCharacter(korvane::core::EncodeTables[page], c);
    EXPECT_GE(b, 0) << utf8 << " has U+" << std::hex << c << " outside "
                    << korvane::core::CodePages[page].name;
    bytes += static_cast<char>(b);
    i += length;
  }
  return bytes;
}

// Whether two pages read the bytes as the same text (a page below 0, none, only as none).
inline bool ReadAlike(std::string_view bytes, int a, int b) {
  if (a < 0 || b < 0) {
    return a == b;
  }
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (korvane::core::CodePageTables[static_cast<std::size_t>(a)][byte] !=
        korvane::core::CodePageTables[static_cast<std::size_t>(b)][byte]) {
      return false;
    }
  }
  return true;
}

}  // namespace korvane_test
