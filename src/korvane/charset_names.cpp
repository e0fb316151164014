/*
 * Turns a typed charset name into a kind and a number, and such numbers back into names, letters
 * and the charset list, all from the library's tables. The lookups by number check the range
 * first, so a number outside it gives a fallback and not a table read.
 */
#include "charset_names.h"

#include <cctype>

#include "korvane/korvane.hpp"

namespace korvane::cli {
namespace {

bool SameBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for a negative char, which a byte above 0x7F can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool IsCodePage(int codepage) {
  return codepage == korvane::Utf8 || (codepage >= 0 && codepage < korvane::CodePageCount());
}

bool IsEntry(int entry) {
  return entry >= 0 && entry < korvane::EntryCount();
}

}  // namespace

// Code pages are tried before entries, so a name known as both denotes the code page.
std::optional<CharsetName> FindCharsetName(std::string_view name, bool autoAllowed) {
  if (autoAllowed && SameBlind(name, "auto")) {
    return CharsetName{CharsetKind::Auto, -1};
  }
  if (const std::optional<int> codepage = korvane::FindCodePage(name, true)) {
    return *codepage == korvane::Utf8 ? CharsetName{CharsetKind::Utf8, -1}
                                      : CharsetName{CharsetKind::Codepage, *codepage};
  }
  if (const std::optional<int> entry = korvane::FindEntry(name)) {
    return CharsetName{CharsetKind::Entry, *entry};
  }
  return std::nullopt;
}

std::string_view CodepageName(int codepage) {
  return korvane::DescribeCodePage(IsCodePage(codepage) ? codepage : korvane::Utf8).name;
}

std::string_view EntryName(int entry) {
  return IsEntry(entry) ? korvane::DescribeEntry(entry).name : "";
}

std::array<std::string_view, KORVANE_LETTER_COUNT> EntryLetters(int entry) {
  std::array<std::string_view, KORVANE_LETTER_COUNT> letters{};
  if (!IsEntry(entry)) {
    return letters;
  }
  const std::string_view text = korvane::DescribeEntry(entry).lettersUtf8;
  std::size_t at = 0;
  for (std::string_view& letter : letters) {
    // A letter is its first byte and the continuation bytes (10xxxxxx) after it: for C4 85 C4 8D,
    // end goes from 1 to 2 over 85 and stops at C4, so the first letter is two bytes and the next
    // starts at 2.
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
      ++end;
    }
    letter = text.substr(at, end - at);
    at = end;
  }
  return letters;
}

std::vector<CharsetRecord> CharsetRecords() {
  std::vector<CharsetRecord> records;
  // Utf8 is -1, so the count goes on from it to code page 0.
  for (int codepage = korvane::Utf8; codepage < korvane::CodePageCount(); ++codepage) {
    const korvane::CodePage page = korvane::DescribeCodePage(codepage);
    records.push_back(
        {std::string(page.name), std::string(page.iconvName), std::string(page.pythonName),
         page.entry >= 0 ? std::string(korvane::DescribeEntry(page.entry).name) : ""});
  }
  return records;
}

}  // namespace korvane::cli
