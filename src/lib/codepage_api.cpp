// The code pages through the C API: the run-time count, lookup by name, what each is, and every
// byte's character.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "codepage/code_pages.h"
#include "codepage_ids.h"
#include "korvane/korvane.h"
#include "sized_struct.h"

// Each value of korvane_codepage is the core's id of the same page, and the enum holds them all:
// the generated table has a row for each of the core's pages, and each names an enumerator.
namespace {
using korvane::lib::CodePageIds;
using korvane::lib::PageIds;
constexpr bool EachIdIsTheCores() {
  std::array<bool, korvane::core::CodePageCount> seen{};
  for (const PageIds& ids : CodePageIds) {
    if (static_cast<int>(ids.api) != static_cast<int>(ids.core) ||
        ids.core >= korvane::core::CodePageCount || seen[ids.core]) {
      return false;
    }
    seen[ids.core] = true;
  }
  return true;
}
static_assert(EachIdIsTheCores());
}  // namespace

namespace {

// The smallest struct_size that describe accepts. Fields added after entry must not raise it, or
// callers built without them would be refused.
constexpr std::size_t FirstInfoSize =
    offsetof(korvane_codepage_info, entry) + sizeof(korvane_codepage_info::entry);

bool IsPage(int codepage) {
  return codepage >= 0 && static_cast<std::size_t>(codepage) < korvane::core::CodePageCount;
}

// "utf-8", "utf8" or "utf_8" in any case.
bool NamesUtf8(std::string_view name) {
  for (const std::string_view spelling : {"utf-8", "utf8", "utf_8"}) {
    // The sizes are compared first because this form of std::equal reads as many characters from
    // spelling as name has. Only name is folded, so the spellings must be written in folded form.
    if (name.size() == spelling.size() &&
        std::equal(name.begin(), name.end(), spelling.begin(),
                   [](char a, char b) { return korvane::core::FoldNameCharacter(a) == b; })) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" {

int korvane_codepage_count(void) {
  return static_cast<int>(korvane::core::CodePageCount);
}

korvane_status korvane_codepage_find(const char* name, size_t length, unsigned flags,
                                     int* codepage) {
  // An unknown flag bit is refused, not ignored. A NULL name passes with length 0 and then ends as
  // an unknown charset.
  if (codepage == nullptr || (name == nullptr && length > 0) || (flags & ~KORVANE_FIND_UTF8) != 0) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  const std::string_view text = length == 0 ? std::string_view() : std::string_view(name, length);
  if ((flags & KORVANE_FIND_UTF8) != 0 && NamesUtf8(text)) {
    *codepage = KORVANE_UTF8;
    return KORVANE_OK;
  }
  // An empty name never reaches FindCodePage. When nothing is found, *codepage keeps its old
  // value.
  const auto found = text.empty() ? std::nullopt : korvane::core::FindCodePage(text);
  if (!found.has_value()) {
    return KORVANE_ERROR_UNKNOWN_CHARSET;
  }
  *codepage = static_cast<int>(*found);
  return KORVANE_OK;
}

// The names are literals in a constant table, so each view ends with a NUL.
korvane_status korvane_codepage_describe(int codepage, korvane_codepage_info* info) {
  if (!korvane::lib::Fits(info, FirstInfoSize)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  korvane_codepage_info described{};
  if (codepage == KORVANE_UTF8) {
    // The leading 0 only holds the place of struct_size, which Deliver replaces with the caller's.
    // The closing -1 says there is no registry entry, as it does for a page marked NoEntry.
    described = {0, "utf-8", "UTF-8", "utf_8", "utf8", -1};
  } else if (IsPage(codepage)) {
    const korvane::core::CodePageInfo& page =
        korvane::core::CodePages[static_cast<std::size_t>(codepage)];
    described = {0,
                 page.name.data(),
                 page.iconvName.data(),
                 page.pythonName.data(),
                 page.aliases.data(),
                 page.entry == korvane::core::NoEntry ? -1 : static_cast<int>(page.entry)};
  } else {
    return KORVANE_ERROR_UNKNOWN_CHARSET;
  }
  korvane::lib::Deliver(described, *info);
  return KORVANE_OK;
}

korvane_status korvane_codepage_unicode(int codepage, unsigned char byte, uint32_t* character) {
  if (character == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  if (!IsPage(codepage)) {
    return KORVANE_ERROR_UNKNOWN_CHARSET;
  }
  const std::uint32_t found =
      korvane::core::CodePageCharacter(static_cast<korvane::core::CodePageId>(codepage), byte);
  // Checked before the result is stored, so the core's marker never reaches the caller as a
  // character.
  if (found == korvane::core::UndefinedCharacter) {
    return KORVANE_ERROR_UNDEFINED_BYTE;
  }
  *character = found;
  return KORVANE_OK;
}
}
