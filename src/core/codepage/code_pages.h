// The code pages: the nine members of the registry's 8-bit entries, and the pages of the other
// languages an archive of old files holds; their names, the entry whose 18 letter codes each member
// shares, and lookup by the names iconv, Python and users spell them with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "charset/charset_registry.h"
#include "codepage/code_page_tables.h"

namespace korvane::core {

using CodePageId = std::uint8_t;

// Numbered as korvane_codepage numbers them.
inline constexpr CodePageId Cp770 = 0;
inline constexpr CodePageId Cp771 = 1;
inline constexpr CodePageId Cp772 = 2;
inline constexpr CodePageId Cp773 = 3;
inline constexpr CodePageId Cp774 = 4;
inline constexpr CodePageId Cp775 = 5;
inline constexpr CodePageId Iso8859_13 = 6;
inline constexpr CodePageId Windows1257 = 7;
inline constexpr CodePageId Iso8859_4 = 8;
inline constexpr CodePageId Cp437 = 9;
inline constexpr CodePageId Cp850 = 10;
inline constexpr CodePageId Cp852 = 11;
inline constexpr CodePageId Cp866 = 12;
inline constexpr CodePageId Koi8R = 13;
inline constexpr CodePageId Windows1250 = 14;
inline constexpr CodePageId Windows1251 = 15;
inline constexpr CodePageId Windows1252 = 16;
inline constexpr CodePageId Iso8859_1 = 17;
inline constexpr CodePageId Iso8859_2 = 18;
inline constexpr CodePageId Iso8859_5 = 19;

// The entry of a page that is no member of any.
inline constexpr CharsetId NoEntry = 0xFF;

constexpr bool IsMemberPage(CodePageId page) {
  return page < MemberPageCount;
}

struct CodePageInfo {
  std::string_view name;  // canonical
  std::string_view iconvName;
  std::string_view pythonName;  // for the pages Python lacks, the codec the binding registers
  CharsetId entry;              // NoEntry for the pages beyond the members
  // Further names, blank-separated, as FoldCodePageName leaves them.
  std::string_view aliases;
};

inline constexpr std::array<CodePageInfo, CodePageCount> CodePages{{
    {"cp770", "CP770", "cp770", 2, "cp770 ibm770 cscp770"},
    {"cp771", "CP771", "cp771", 3, "cp771 ibm771 kbl cscp771"},
    {"cp772", "CP772", "cp772", 1, "cp772 ibm772 cscp772"},
    {"cp773", "CP773", "cp773", 3, "cp773 ibm773 cscp773"},
    {"cp774", "CP774", "cp774", 1, "cp774 ibm774 cscp774"},
    {"cp775", "CP775", "cp775", 1, "cp775 ibm775 cspc775baltic"},
    {"iso-8859-13", "ISO-8859-13", "iso8859_13", 4,
     "iso885913 iso885913:1998 latin7 l7 baltic csiso885913 isoir179"},
    {"windows-1257", "WINDOWS-1257", "cp1257", 4, "windows1257 cp1257 win1257 ms1257"},
    {"iso-8859-4", "ISO-8859-4", "iso8859_4", 5,
     "iso88594 iso88594:1988 latin4 l4 csisolatin4 isoir110"},
    {"cp437", "CP437", "cp437", NoEntry, "cp437 ibm437 cspc8codepage437"},
    {"cp850", "CP850", "cp850", NoEntry, "cp850 ibm850 cspc850multilingual"},
    {"cp852", "CP852", "cp852", NoEntry, "cp852 ibm852 cspcp852"},
    {"cp866", "CP866", "cp866", NoEntry, "cp866 ibm866 csibm866"},
    {"koi8-r", "KOI8-R", "koi8_r", NoEntry, "koi8r cskoi8r"},
    {"windows-1250", "WINDOWS-1250", "cp1250", NoEntry, "windows1250 cp1250 win1250 ms1250"},
    {"windows-1251", "WINDOWS-1251", "cp1251", NoEntry, "windows1251 cp1251 win1251 ms1251"},
    {"windows-1252", "WINDOWS-1252", "cp1252", NoEntry, "windows1252 cp1252 win1252 ms1252"},
    {"iso-8859-1", "ISO-8859-1", "latin_1", NoEntry,
     "iso88591 iso88591:1987 latin1 l1 cp819 ibm819 csisolatin1 isoir100"},
    {"iso-8859-2", "ISO-8859-2", "iso8859_2", NoEntry,
     "iso88592 iso88592:1987 latin2 l2 csisolatin2 isoir101"},
    {"iso-8859-5", "ISO-8859-5", "iso8859_5", NoEntry,
     "iso88595 iso88595:1988 cyrillic csisolatincyrillic isoir144"},
}};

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
