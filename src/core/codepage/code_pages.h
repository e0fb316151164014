// The code pages: the members of the registry's 8-bit entries, and the pages of the other
// languages an archive of old files holds (code_page_list.h, generated from code-pages.toml);
// lookup by the names iconv, Python and users spell them with, and the checks on their tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "charset/charset_registry.h"
#include "codepage/code_page_list.h"

namespace korvane::core {

constexpr bool IsMemberPage(CodePageId page) {
  return page < MemberPageCount;
}

// A name as the lookup compares it: ASCII lower case, without '-', '_', '.' and blanks, so that
// "ISO_8859-13", "iso8859_13" and "ISO-8859-13" are one name.
constexpr char FoldNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool IsNameSeparator(char c) {
  return c == '-' || c == '_' || c == '.' || c == ' ';
}

// The code page a name denotes, case-blind, or nothing.
std::optional<CodePageId> FindCodePage(std::string_view name);

// The Unicode character of a byte, or UndefinedCharacter.
constexpr std::uint32_t CodePageCharacter(CodePageId page, std::uint8_t byte) {
  return CodePageTables[page][byte];
}

namespace code_page_checks {

constexpr std::array<char32_t, LetterCount> LithuanianLetters = {
    U'Ą', U'Č', U'Ę', U'Ė', U'Į', U'Š', U'Ų', U'Ū', U'Ž',
    U'ą', U'č', U'ę', U'ė', U'į', U'š', U'ų', U'ū', U'ž'};

// Each member decodes its entry's letter codes to the 18 Lithuanian letters, and no other byte;
// the other pages belong to no entry.
constexpr bool LettersMatchTheirEntry() {
  for (std::size_t page = 0; page < CodePageCount; ++page) {
    const CharsetId entry = CodePages[page].entry;
    if (page < MemberPageCount ? entry < FirstEightBitCharset || entry >= CharsetCount
                               : entry != NoEntry) {
      return false;
    }
  }
  for (std::size_t page = 0; page < MemberPageCount; ++page) {
    const LetterRow& row = CharsetRegistry[CodePages[page].entry].letterRow;
    for (std::size_t b = 0; b < 256; ++b) {
      const std::uint32_t c = CodePageTables[page][b];
      for (std::size_t j = 0; j < LetterCount; ++j) {
        const bool isCode = row[j] == b;
        const bool isLetter = c == LithuanianLetters[j];
        if (isCode != isLetter) {
          return false;
        }
      }
    }
  }
  return true;
}

// ASCII is ASCII in every page.
constexpr bool AsciiIsIdentity() {
  for (const CodePageTable& table : CodePageTables) {
    for (std::uint32_t b = 0; b < 0x80; ++b) {
      if (table[b] != b) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace code_page_checks

static_assert(code_page_checks::LettersMatchTheirEntry());
static_assert(code_page_checks::AsciiIsIdentity());

}  // namespace korvane::core
