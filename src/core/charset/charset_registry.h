// The six charsets the tool knows: their printed names, the names a user may type, and the
// codes of the 18 Lithuanian national letters in each. Everything else is derived from this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane::core {

using CharsetId = std::uint8_t;

inline constexpr std::size_t LetterCount = 18;
inline constexpr std::size_t CharsetCount = 6;
inline constexpr CharsetId AsciiCharset = 0;
inline constexpr CharsetId FirstEightBitCharset = 1;

using LetterRow = std::array<std::uint8_t, LetterCount>;

struct CharsetEntry {
  std::string_view displayName;
  std::string_view aliasList;
  LetterRow letterRow;  // Ą Č Ę Ė Į Š Ų Ū Ž ą č ę ė į š ų ū ž
};

inline constexpr std::array<CharsetEntry, CharsetCount> CharsetRegistry{{
    {"ASCII",
     "ascii",
     {0x41, 0x43, 0x45, 0x45, 0x49, 0x53, 0x55, 0x55, 0x5A, 0x61, 0x63, 0x65, 0x65, 0x69, 0x73,
      0x75, 0x75, 0x7A}},
    {"772/774/775",
     "772 774 775",
     {0xB5, 0xB6, 0xB7, 0xB8, 0xBD, 0xBE, 0xC6, 0xC7, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5,
      0xD6, 0xD7, 0xD8}},
    {"770 (IBM Baltic)",
     "770",
     {0x8F, 0x80, 0x8B, 0x90, 0xAD, 0x9F, 0xA7, 0xA6, 0x92, 0x85, 0x87, 0x8A, 0x82, 0x8D, 0x9E,
      0x97, 0x96, 0x91}},
    {"771/773/KBL",
     "771 773 kbl",
     {0xDC, 0xDE, 0xF0, 0xF2, 0xF4, 0xF6, 0xF8, 0xFA, 0xFC, 0xDD, 0xDF, 0xF1, 0xF3, 0xF5, 0xF7,
      0xF9, 0xFB, 0xFD}},
    {"Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257",
     "lat7 latin-7 iso-8859-13 brim baltic-rim 1257",
     {0xC0, 0xC8, 0xC6, 0xCB, 0xC1, 0xD0, 0xD8, 0xDB, 0xDE, 0xE0, 0xE8, 0xE6, 0xEB, 0xE1, 0xF0,
      0xF8, 0xFB, 0xFE}},
    {"Latin-4/ISO-8859-4/Latin-6/ISO-8859-10",
     "lat4 latin-4 iso-8859-4 lat6 latin-6 iso-8859-10",
     {0xA1, 0xC8, 0xCA, 0xCC, 0xC7, 0xA9, 0xD9, 0xDE, 0xAE, 0xB1, 0xE8, 0xEA, 0xEC, 0xE7, 0xB9,
      0xF9, 0xFE, 0xBE}},
}};

// The 18 letters in canonical order as UTF-8 text, each two bytes (U+0104 to U+017E).
inline constexpr std::array<std::string_view, LetterCount> LetterText = {
    "\u0104", "\u010C", "\u0118", "\u0116", "\u012E", "\u0160", "\u0172", "\u016A", "\u017D",
    "\u0105", "\u010D", "\u0119", "\u0117", "\u012F", "\u0161", "\u0173", "\u016B", "\u017E"};
inline constexpr std::size_t LetterTextSize = 2;

// Report marks: what a set flag prints, and a blank when it is not set.
inline constexpr char UniqueMark = '*';
inline constexpr char ExclusiveMark = '!';

namespace registry_checks {

constexpr bool EightBitRowsAreDistinctHighCodes() {
  for (std::size_t id = FirstEightBitCharset; id < CharsetCount; ++id) {
    const LetterRow& row = CharsetRegistry[id].letterRow;
    for (std::size_t i = 0; i < LetterCount; ++i) {
      if (row[i] < 0x80) {
        return false;
      }
      for (std::size_t j = i + 1; j < LetterCount; ++j) {
        if (row[i] == row[j]) {
          return false;
        }
      }
    }
  }
  return true;
}

constexpr bool AsciiRowIsBareLetters() {
  constexpr std::string_view bare = "ACEEISUUZaceeisuuz";
  for (std::size_t i = 0; i < LetterCount; ++i) {
    if (CharsetRegistry[AsciiCharset].letterRow[i] != static_cast<std::uint8_t>(bare[i])) {
      return false;
    }
  }
  return true;
}

constexpr bool LettersAreTwoBytesEach() {
  for (const std::string_view letter : LetterText) {
    if (letter.size() != LetterTextSize) {
      return false;
    }
  }
  return true;
}

constexpr bool NamesFitTheirFields() {
  for (const CharsetEntry& entry : CharsetRegistry) {
    if (entry.displayName.empty() || entry.displayName.size() > 40 || entry.aliasList.empty() ||
        entry.aliasList.size() > 255 || entry.aliasList.front() == ' ' ||
        entry.aliasList.back() == ' ' || entry.aliasList.find("  ") != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace registry_checks

static_assert(registry_checks::EightBitRowsAreDistinctHighCodes());
static_assert(registry_checks::AsciiRowIsBareLetters());
static_assert(registry_checks::NamesFitTheirFields());
static_assert(registry_checks::LettersAreTwoBytesEach());

}  // namespace korvane::core
