#include "charset_names.h"

#include <array>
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

constexpr std::array<int, KORVANE_ENTRY_COUNT> kCommonMember = {
    -1, KORVANE_CP775, KORVANE_CP770, KORVANE_CP771, KORVANE_ISO_8859_13, KORVANE_ISO_8859_4};

}  // namespace

std::optional<CharsetName> FindCharsetName(std::string_view name, bool autoAllowed) {
  if (autoAllowed && SameBlind(name, "auto")) {
    return CharsetName{CharsetKind::Auto, -1};
  }
  if (SameBlind(name, "utf-8") || SameBlind(name, "utf8") || SameBlind(name, "utf_8")) {
    return CharsetName{CharsetKind::Utf8, -1};
  }
  const int codepage = korvane_find_codepage(name.data(), name.size());
  if (codepage >= 0) {
    return CharsetName{CharsetKind::Codepage, codepage};
  }
  const int entry = korvane_find_entry(name.data(), name.size(), 0);
  if (entry > 0) {
    return CharsetName{CharsetKind::Entry, entry};
  }
  return std::nullopt;
}

int CommonMember(int entry) {
  return entry > 0 && entry < KORVANE_ENTRY_COUNT ? kCommonMember[static_cast<std::size_t>(entry)]
                                                  : -1;
}

std::string_view CodepageName(int codepage) {
  const char* name = korvane_codepage_name(codepage);
  return name == nullptr ? "utf-8" : name;
}

std::string CharsetTable() {
  std::string text = "utf-8\tUTF-8\tutf_8\t-\n";
  for (int codepage = 0; codepage < KORVANE_CODEPAGE_COUNT; ++codepage) {
    text += korvane_codepage_name(codepage);
    text += '\t';
    text += korvane_codepage_iconv_name(codepage);
    text += '\t';
    text += korvane_codepage_python_name(codepage);
    text += '\t';
    const char* entry = korvane_entry_display_name(korvane_codepage_entry(codepage));
    text += entry == nullptr ? "-" : entry;
    text += '\n';
  }
  return text;
}

}  // namespace korvane::cli
