#include "charset_names.h"

#include <cctype>

#include "korvane/korvane.h"

namespace korvane::cli {
namespace {

bool SameBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

korvane_codepage_info Describe(int codepage) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  if (korvane_codepage_describe(codepage, &info) != KORVANE_OK) {
    info.entry = -1;
  }
  return info;
}

}  // namespace

std::optional<CharsetName> FindCharsetName(std::string_view name, bool autoAllowed) {
  if (autoAllowed && SameBlind(name, "auto")) {
    return CharsetName{CharsetKind::Auto, -1};
  }
  int codepage = 0;
  if (korvane_codepage_find(name.data(), name.size(), KORVANE_FIND_UTF8, &codepage) == KORVANE_OK) {
    return codepage == KORVANE_UTF8 ? CharsetName{CharsetKind::Utf8, -1}
                                    : CharsetName{CharsetKind::Codepage, codepage};
  }
  int entry = 0;
  if (korvane_entry_find(name.data(), name.size(), 0, &entry) == KORVANE_OK) {
    return CharsetName{CharsetKind::Entry, entry};
  }
  return std::nullopt;
}

int CommonMember(int entry) {
  korvane_entry_info info = KORVANE_ENTRY_INFO_INIT;
  return korvane_entry_describe(entry, &info) == KORVANE_OK ? info.common_member : -1;
}

std::string_view CodepageName(int codepage) {
  const char* name = Describe(codepage).name;
  return name == nullptr ? "utf-8" : name;
}

int EntryOf(int codepage) {
  return Describe(codepage).entry;
}

std::string_view EntryName(int entry) {
  korvane_entry_info info = KORVANE_ENTRY_INFO_INIT;
  return korvane_entry_describe(entry, &info) == KORVANE_OK ? info.name : "";
}

std::array<std::string_view, KORVANE_LETTER_COUNT> EntryLetters(int entry) {
  std::array<std::string_view, KORVANE_LETTER_COUNT> letters{};
  korvane_entry_info info = KORVANE_ENTRY_INFO_INIT;
  if (korvane_entry_describe(entry, &info) != KORVANE_OK) {
    return letters;
  }
  const std::string_view text = info.letters_utf8;
  std::size_t at = 0;
  for (std::string_view& letter : letters) {
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
      ++end;
    }
    letter = text.substr(at, end - at);
    at = end;
  }
  return letters;
}

std::string CharsetTable() {
  std::string text;
  for (int codepage = KORVANE_UTF8; codepage < korvane_codepage_count(); ++codepage) {
    const korvane_codepage_info info = Describe(codepage);
    korvane_entry_info entry = KORVANE_ENTRY_INFO_INIT;
    const bool member = korvane_entry_describe(info.entry, &entry) == KORVANE_OK;
    text += info.name;
    text += '\t';
    text += info.iconv_name;
    text += '\t';
    text += info.python_name;
    text += '\t';
    text += member ? entry.name : "-";
    text += '\n';
  }
  return text;
}

}  // namespace korvane::cli
