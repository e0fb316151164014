// The tables decoding and encoding run on, derived from the code page tables at compile time: per
// byte its UTF-8 sequence ready to store, and per character its byte through a two-level lookup.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codepage/code_pages.h"

namespace korvane::core {

// A byte's UTF-8 sequence: its bytes in the low three bytes, first byte lowest, and its length
// (0 for an undefined byte) in the top byte. Every character of these pages is in the BMP.
using DecodeTable = std::array<std::uint32_t, 256>;

inline constexpr std::uint32_t SubstituteSequence = 0x03BDBFEFU;  // U+FFFD

constexpr std::uint32_t Utf8Sequence(std::uint32_t c) {
  if (c < 0x80) {
    return c | 1U << 24U;
  }
  if (c < 0x800) {
    return (0xC0U | c >> 6U) | (0x80U | (c & 0x3FU)) << 8U | 2U << 24U;
  }
  return (0xE0U | c >> 12U) | (0x80U | (c >> 6U & 0x3FU)) << 8U | (0x80U | (c & 0x3FU)) << 16U |
         3U << 24U;
}

constexpr DecodeTable BuildDecodeTable(CodePageId page) {
  DecodeTable table{};
  for (std::size_t b = 0; b < 256; ++b) {
    const std::uint32_t c = CodePageTables[page][b];
    table[b] = c == UndefinedCharacter ? 0 : Utf8Sequence(c);
  }
  return table;
}

// Characters are looked up by their high byte (a block), then by their low byte in that block.
// An entry holds 0x100 | byte, or 0 where the page has no byte for the character.
inline constexpr std::size_t EncodeBlockLimit = 8;
inline constexpr std::uint8_t NoBlock = 0xFF;

struct EncodeTable {
  std::array<std::uint8_t, 256> blockOf{};
  std::array<std::array<std::uint16_t, 256>, EncodeBlockLimit> blocks{};
  std::size_t blockCount = 0;
};

constexpr EncodeTable BuildEncodeTable(CodePageId page) {
  EncodeTable table{};
  table.blockOf.fill(NoBlock);
  for (std::size_t b = 0; b < 256; ++b) {
    const std::uint32_t c = CodePageTables[page][b];
    if (c > 0xFFFF) {  // an undefined byte; every character of these pages is in the BMP
      continue;
    }
    const std::uint32_t high = c >> 8U;
    if (table.blockOf[high] == NoBlock) {
      if (table.blockCount == EncodeBlockLimit) {
        return EncodeTable{};  // caught by the check below
      }
      table.blockOf[high] = static_cast<std::uint8_t>(table.blockCount++);
    }
    table.blocks[table.blockOf[high]][c & 0xFFU] = static_cast<std::uint16_t>(0x100U | b);
  }
  return table;
}

template <typename Table, Table (*Build)(CodePageId)>
constexpr std::array<Table, CodePageCount> BuildAll() {
  std::array<Table, CodePageCount> tables{};
  for (std::size_t page = 0; page < CodePageCount; ++page) {
    tables[page] = Build(static_cast<CodePageId>(page));
  }
  return tables;
}

inline constexpr std::array<DecodeTable, CodePageCount> DecodeTables =
    BuildAll<DecodeTable, BuildDecodeTable>();
inline constexpr std::array<EncodeTable, CodePageCount> EncodeTables =
    BuildAll<EncodeTable, BuildEncodeTable>();

// The byte of a character, or -1.
constexpr int EncodeCharacter(const EncodeTable& table, std::uint32_t c) {
  if (c > 0xFFFF || table.blockOf[c >> 8U] == NoBlock) {
    return -1;
  }
  const std::uint16_t entry = table.blocks[table.blockOf[c >> 8U]][c & 0xFFU];
  return entry == 0 ? -1 : static_cast<int>(entry & 0xFFU);
}

// A wrong reading of bytes, as a program that read them in a page and saved them as UTF-8 made
// it: a byte the page leaves undefined comes out as the character of its value (a C1 control for
// 0x80-0x9F), as Windows and Latin-1 fallbacks read it. The verdict looks for such readings and
// the repair undoes them by these two rules, so what one names the other can undo.
constexpr std::uint32_t CharacterOfReading(CodePageId page, std::uint8_t b) {
  const std::uint32_t c = CodePageTables[page][b];
  return c == UndefinedCharacter ? b : c;
}

// The byte such a reading made the character of, or -1 when no byte reads as it.
constexpr int ByteOfReading(CodePageId page, std::uint32_t c) {
  const int b = EncodeCharacter(EncodeTables[page], c);
  if (b >= 0) {
    return b;
  }
  return c < 0x100 && CodePageTables[page][c] == UndefinedCharacter ? static_cast<int>(c) : -1;
}

namespace codec_checks {

// Every defined byte encodes back to itself, so a page has no two bytes for one character.
constexpr bool EveryDefinedByteRoundTrips() {
  for (std::size_t page = 0; page < CodePageCount; ++page) {
    if (EncodeTables[page].blockCount == 0) {
      return false;
    }
    for (std::size_t b = 0; b < 256; ++b) {
      const std::uint32_t c = CodePageTables[page][b];
      if (c != UndefinedCharacter &&
          EncodeCharacter(EncodeTables[page], c) != static_cast<int>(b)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace codec_checks

static_assert(codec_checks::EveryDefinedByteRoundTrips());

}  // namespace korvane::core
