// The code pages through the C API: names, entries, every byte's character, lookup.
#include <string_view>

#include "codepage/code_pages.h"
#include "korvane/korvane.h"

static_assert(KORVANE_CODEPAGE_COUNT == korvane::core::CodePageCount);
static_assert(KORVANE_MEMBER_CODEPAGE_COUNT == korvane::core::MemberPageCount);
static_assert(KORVANE_UNDEFINED == korvane::core::UndefinedCharacter);
static_assert(KORVANE_CP770 == korvane::core::Cp770 && KORVANE_CP775 == korvane::core::Cp775 &&
              KORVANE_ISO_8859_13 == korvane::core::Iso8859_13 &&
              KORVANE_WINDOWS_1257 == korvane::core::Windows1257 &&
              KORVANE_ISO_8859_4 == korvane::core::Iso8859_4 &&
              KORVANE_CP437 == korvane::core::Cp437 && KORVANE_KOI8_R == korvane::core::Koi8R &&
              KORVANE_ISO_8859_5 == korvane::core::Iso8859_5);

namespace {

const korvane::core::CodePageInfo* PageAt(int codepage) {
  if (codepage < 0 || codepage >= KORVANE_CODEPAGE_COUNT) {
    return nullptr;
  }
  return &korvane::core::CodePages[static_cast<std::size_t>(codepage)];
}

}  // namespace

extern "C" {

// The names are literals in a constant table, so each view ends with a NUL.
const char* korvane_codepage_name(int codepage) {
  const korvane::core::CodePageInfo* const info = PageAt(codepage);
  return info == nullptr ? nullptr : info->name.data();
}

const char* korvane_codepage_iconv_name(int codepage) {
  const korvane::core::CodePageInfo* const info = PageAt(codepage);
  return info == nullptr ? nullptr : info->iconvName.data();
}

const char* korvane_codepage_python_name(int codepage) {
  const korvane::core::CodePageInfo* const info = PageAt(codepage);
  return info == nullptr ? nullptr : info->pythonName.data();
}

int korvane_codepage_entry(int codepage) {
  const korvane::core::CodePageInfo* const info = PageAt(codepage);
  return info == nullptr || info->entry == korvane::core::NoEntry ? -1 : info->entry;
}

uint32_t korvane_codepage_unicode(int codepage, unsigned char byte) {
  if (PageAt(codepage) == nullptr) {
    return KORVANE_UNDEFINED;
  }
  return korvane::core::CodePageCharacter(static_cast<korvane::core::CodePageId>(codepage), byte);
}

int korvane_find_codepage(const char* name, size_t length) {
  if (name == nullptr || length == 0) {
    return -1;
  }
  const auto found = korvane::core::FindCodePage(std::string_view(name, length));
  return found.has_value() ? static_cast<int>(*found) : -1;
}
}
