// How well each code page's reading of an input reads as each language the verdict knows, from
// the pairs of symbols in the first LanguageSampleLimit bytes: ASCII letters in either case, each
// high byte, and a word's edge for every other ASCII byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "codepage/code_pages.h"
#include "language/language_list.h"
#include "verdict/character_class.h"

namespace korvane::core {

// Input symbols: 0 a word's edge, 1 to 26 the ASCII letters, then each high byte.
inline constexpr std::size_t AsciiSymbolCount = 27;
inline constexpr std::size_t InputSymbolCount = AsciiSymbolCount + 128;
// The pair counts are 16 bits wide, and the sample is no longer than they can count.
inline constexpr std::size_t LanguageSampleLimit = 0xFFFF;

constexpr std::array<std::uint8_t, 256> BuildInputSymbols() {
  std::array<std::uint8_t, 256> symbols{};
  for (std::size_t b = 0; b < 256; ++b) {
    const auto lower = static_cast<std::size_t>(b | 0x20U);
    symbols[b] = b >= 0x80                      ? static_cast<std::uint8_t>(b - 0x80 + 27)
                 : lower >= 'a' && lower <= 'z' ? static_cast<std::uint8_t>(lower - 'a' + 1)
                                                : 0;
  }
  return symbols;
}
inline constexpr std::array<std::uint8_t, 256> InputSymbols = BuildInputSymbols();

struct LanguageCounts {
  std::array<std::uint16_t, InputSymbolCount * InputSymbolCount> pairs{};
  // Which high bytes the sample holds (bit b - 0x80), so that weighing visits only their pairs.
  std::array<std::uint64_t, 2> highBytes{};
  std::size_t sampled = 0;
  std::uint8_t previous = 0;

  bool operator==(const LanguageCounts&) const = default;
};

// Counts pairs while the sample lasts.
void FeedLanguage(LanguageCounts& counts, std::span<const std::uint8_t> bytes);

// The lower case of a letter of the Latin and Cyrillic blocks the code pages hold.
constexpr std::uint32_t LowerCase(std::uint32_t c) {
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F)) {
    return c + 0x20;
  }
  if (c >= 0x400 && c <= 0x40F) {
    return c + 0x50;
  }
  if (c == 0x178) {
    return 0xFF;
  }
  if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0) {
    return c + 1;
  }
  if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1) {
    return c + 1;
  }
  return c;
}

// Each language's symbol for the letters of the blocks below U+0500: 1 to its letter count for
// its own, ForeignLetter for the others.
using LetterIndex = std::array<std::uint8_t, 0x500>;

constexpr std::array<LetterIndex, LanguageCount> BuildLetterIndexes() {
  std::array<LetterIndex, LanguageCount> indexes{};
  for (std::size_t language = 0; language < LanguageCount; ++language) {
    indexes[language].fill(static_cast<std::uint8_t>(ForeignLetter));
    const LanguageTable& table = LanguageTables[language];
    for (std::size_t j = 0; j < table.letterCount; ++j) {
      indexes[language][table.letters[j]] = static_cast<std::uint8_t>(j + 1);
    }
  }
  return indexes;
}
inline constexpr std::array<LetterIndex, LanguageCount> LetterIndexes = BuildLetterIndexes();

// What one input symbol is under a page, for every language alike: a word's edge (punctuation
// too), a sign, a letter no text holds (C1 controls), or a letter in lower case.
inline constexpr std::uint16_t EdgeCharacter = 0;
inline constexpr std::uint16_t SignCharacter = 0xFFFF;
inline constexpr std::uint16_t NoTextCharacter = 0xFFFE;

constexpr std::uint16_t PageCharacter(CodePageId page, std::size_t input) {
  if (input == 0) {
    return EdgeCharacter;
  }
  if (input < AsciiSymbolCount) {
    return static_cast<std::uint16_t>('a' + input - 1);
  }
  const std::size_t byte = input - AsciiSymbolCount + 0x80;
  const CharacterClass kind = ClassTables[page][byte];
  if (kind == CharacterClass::Space || kind == CharacterClass::Punctuation) {
    return EdgeCharacter;
  }
  if (kind == CharacterClass::Control || kind == CharacterClass::Undefined) {
    return NoTextCharacter;
  }
  if (!IsLetter(kind)) {
    return SignCharacter;
  }
  const std::uint32_t lower = LowerCase(CodePageTables[page][byte]);
  return lower < 0x500 ? static_cast<std::uint16_t>(lower) : NoTextCharacter;
}

using PageCharacterTable = std::array<std::uint16_t, InputSymbolCount>;

constexpr std::array<PageCharacterTable, CodePageCount> BuildPageCharacters() {
  std::array<PageCharacterTable, CodePageCount> tables{};
  for (std::size_t page = 0; page < CodePageCount; ++page) {
    for (std::size_t input = 0; input < InputSymbolCount; ++input) {
      tables[page][input] = PageCharacter(static_cast<CodePageId>(page), input);
    }
  }
  return tables;
}
inline constexpr std::array<PageCharacterTable, CodePageCount> PageCharacters =
    BuildPageCharacters();

// A language's symbol for what an input symbol is under a page.
constexpr std::uint8_t LanguageSymbol(const LetterIndex& letters, std::uint16_t character) {
  if (character == SignCharacter) {
    return static_cast<std::uint8_t>(Sign);
  }
  if (character == NoTextCharacter) {
    return static_cast<std::uint8_t>(ForeignLetter);
  }
  return character == EdgeCharacter ? 0 : letters[character];
}

// LanguageSymbol for each page, language and input symbol, looked up once here rather than
// twice for every pair, page and language while weighing.
using LanguageSymbolTable = std::array<std::uint8_t, InputSymbolCount>;

constexpr std::array<std::array<LanguageSymbolTable, LanguageCount>, CodePageCount>
BuildPageLanguageSymbols() {
  std::array<std::array<LanguageSymbolTable, LanguageCount>, CodePageCount> tables{};
  for (std::size_t page = 0; page < CodePageCount; ++page) {
    for (std::size_t language = 0; language < LanguageCount; ++language) {
      for (std::size_t input = 0; input < InputSymbolCount; ++input) {
        tables[page][language][input] =
            LanguageSymbol(LetterIndexes[language], PageCharacters[page][input]);
      }
    }
  }
  return tables;
}
inline constexpr std::array<std::array<LanguageSymbolTable, LanguageCount>, CodePageCount>
    PageLanguageSymbols = BuildPageLanguageSymbols();

// Whether the sample holds a high byte at all.
constexpr bool SampleHoldsHighBytes(const LanguageCounts& counts) {
  return (counts.highBytes[0] | counts.highBytes[1]) != 0;
}

// The log-likelihood of the sample under each page and language, in eighths of a nat; pages
// marked excluded are skipped (left at 0).
struct LanguageScores {
  std::array<std::array<std::int64_t, LanguageCount>, CodePageCount> score{};
  // Letters in the sample under each page (ASCII and high), and those of high bytes.
  std::array<std::uint64_t, CodePageCount> letters{};
  std::array<std::uint64_t, CodePageCount> highLetters{};
  // Signs (not punctuation) beside a letter, as box drawing read into a word.
  std::array<std::uint64_t, CodePageCount> signsBesideLetters{};
  // Of the high letters, the ones each language lacks.
  std::array<std::array<std::uint64_t, LanguageCount>, CodePageCount> foreignHighLetters{};
};

LanguageScores WeighLanguages(const LanguageCounts& counts,
                              const std::array<bool, CodePageCount>& excluded);

// Whether some page may read the sample as another language by margin or more (in eighths of a
// nat) better than page reads it as language: each other language bounded from above, each
// byte taken as the page reading it best there, against the page's exact score. False means no
// page does; true, that only weighing can tell.
bool OtherLanguageMayReadBetter(const LanguageCounts& counts, CodePageId page, LanguageId language,
                                std::int64_t margin);

}  // namespace korvane::core
