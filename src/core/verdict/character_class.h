// What kind of character each byte of each code page is, for judging how plausible a text
// is under that page: Lithuanian letters, other letters by script and case, punctuation, symbols,
// box drawing, controls, undefined.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codepage/code_pages.h"

namespace korvane::core {

enum class CharacterClass : std::uint8_t {
  LithuanianUpper,
  LithuanianLower,
  LatinUpper,  // a Latin letter outside the Lithuanian alphabet
  LatinLower,
  CyrillicUpper,
  CyrillicLower,
  Punctuation,  // quotes, dashes, ellipsis, guillemets
  TextSign,     // the signs ordinary text uses: ©, °, §, €, ±, ², ½ and the like
  MathSign,     // the signs of formulas: ≈ ≤ ≥ ≡ √ ∞ ∩ ÷ ⁿ and the like
  Symbol,       // other signs, Greek as DOS pages use it
  BoxDrawing,
  Space,    // no-break space, soft hyphen
  Control,  // C1 controls
  Undefined,
  Ascii,
};
inline constexpr std::size_t CharacterClassCount = 15;

constexpr bool IsLetter(CharacterClass c) {
  return c <= CharacterClass::CyrillicLower;
}
constexpr bool IsUpper(CharacterClass c) {
  return c == CharacterClass::LithuanianUpper || c == CharacterClass::LatinUpper ||
         c == CharacterClass::CyrillicUpper;
}
constexpr bool IsCyrillic(CharacterClass c) {
  return c == CharacterClass::CyrillicUpper || c == CharacterClass::CyrillicLower;
}

namespace character_class_detail {

constexpr bool IsLatinUpper(std::uint32_t c) {
  if (c >= 0xC0 && c <= 0xDE) {
    return c != 0xD7;
  }
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
    return c % 2 == 0;
  }
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
    return c % 2 == 1;
  }
  return c == 0x178;
}

constexpr bool IsLatinLetter(std::uint32_t c) {
  return (c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7) || c == 0xAA || c == 0xBA;
}

constexpr bool IsPunctuation(std::uint32_t c) {
  return (c >= 0x2010 && c <= 0x2027) || c == 0x2039 || c == 0x203A || c == 0xAB || c == 0xBB;
}

constexpr bool IsTextSign(std::uint32_t c) {
  constexpr std::array<std::uint32_t, 17> signs = {0xB7, 0xA9,   0xAE, 0xB0, 0xA7, 0x20AC,
                                                   0xB1, 0xD7,   0xB2, 0xB3, 0xBD, 0xBC,
                                                   0xBE, 0x2122, 0xA3, 0xA2, 0xB4};
  for (const std::uint32_t sign : signs) {
    if (c == sign) {
      return true;
    }
  }
  return false;
}

constexpr bool IsMathSign(std::uint32_t c) {
  return (c >= 0x2200 && c <= 0x22FF) || c == 0x207F || c == 0xF7 || c == 0x2320 || c == 0x2321;
}

}  // namespace character_class_detail

constexpr CharacterClass ClassOfCharacter(std::uint32_t c) {
  using namespace character_class_detail;
  if (c == UndefinedCharacter) {
    return CharacterClass::Undefined;
  }
  if (c < 0x80) {
    return CharacterClass::Ascii;
  }
  for (std::size_t j = 0; j < LetterCount; ++j) {
    if (code_page_checks::LithuanianLetters[j] == c) {
      return j < LetterCount / 2 ? CharacterClass::LithuanianUpper
                                 : CharacterClass::LithuanianLower;
    }
  }
  if (c < 0xA0) {
    return CharacterClass::Control;
  }
  if (c == 0xA0 || c == 0xAD) {
    return CharacterClass::Space;
  }
  if (IsLatinLetter(c)) {
    return IsLatinUpper(c) ? CharacterClass::LatinUpper : CharacterClass::LatinLower;
  }
  if (c >= 0x400 && c <= 0x4FF) {
    return c < 0x430 ? CharacterClass::CyrillicUpper : CharacterClass::CyrillicLower;
  }
  if (c >= 0x2500 && c <= 0x259F) {
    return CharacterClass::BoxDrawing;
  }
  if (IsPunctuation(c)) {
    return CharacterClass::Punctuation;
  }
  if (IsMathSign(c)) {
    return CharacterClass::MathSign;
  }
  return IsTextSign(c) ? CharacterClass::TextSign : CharacterClass::Symbol;
}

using ClassTable = std::array<CharacterClass, 256>;

constexpr std::array<ClassTable, CodePageCount> BuildClassTables() {
  std::array<ClassTable, CodePageCount> tables{};
  for (std::size_t page = 0; page < CodePageCount; ++page) {
    for (std::size_t b = 0; b < 256; ++b) {
      tables[page][b] = ClassOfCharacter(CodePageTables[page][b]);
    }
  }
  return tables;
}

inline constexpr std::array<ClassTable, CodePageCount> ClassTables = BuildClassTables();

// Which of the 18 letters (in registry order) a byte is under each page; NotALetter elsewhere.
inline constexpr std::uint8_t NotALetter = 0xFF;
using LetterTable = std::array<std::uint8_t, 256>;

constexpr std::array<LetterTable, MemberPageCount> BuildLetterTables() {
  std::array<LetterTable, MemberPageCount> tables{};
  for (std::size_t page = 0; page < MemberPageCount; ++page) {
    tables[page].fill(NotALetter);
    for (std::size_t j = 0; j < LetterCount; ++j) {
      tables[page][CharsetRegistry[CodePages[page].entry].letterRow[j]] =
          static_cast<std::uint8_t>(j);
    }
  }
  return tables;
}

inline constexpr std::array<LetterTable, MemberPageCount> LetterTables = BuildLetterTables();

}  // namespace korvane::core
