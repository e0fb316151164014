// The registry through the C API: names, letter codes and the lookup `vrk -c` does.
#include <string_view>

#include "charset/charset_registry.h"
#include "charset/find_charset.h"
#include "korvane/korvane.h"

static_assert(KORVANE_ENTRY_COUNT == korvane::core::CharsetCount);
static_assert(KORVANE_LETTER_COUNT == korvane::core::LetterCount);

namespace {

const korvane::core::CharsetEntry* EntryAt(int entry) {
  if (entry < 0 || entry >= KORVANE_ENTRY_COUNT) {
    return nullptr;
  }
  return &korvane::core::CharsetRegistry[static_cast<std::size_t>(entry)];
}

}  // namespace

extern "C" {

// The registry's names are literals in a constant table, so each view ends with a NUL.
const char* korvane_entry_display_name(int entry) {
  const korvane::core::CharsetEntry* const found = EntryAt(entry);
  return found == nullptr ? nullptr : found->displayName.data();
}

const char* korvane_entry_alias_list(int entry) {
  const korvane::core::CharsetEntry* const found = EntryAt(entry);
  return found == nullptr ? nullptr : found->aliasList.data();
}

const unsigned char* korvane_entry_letters(int entry) {
  const korvane::core::CharsetEntry* const found = EntryAt(entry);
  return found == nullptr ? nullptr : found->letterRow.data();
}

int korvane_find_entry(const char* name, size_t length, int ascii_allowed) {
  if (name == nullptr && length > 0) {
    return -1;
  }
  const std::string_view text = length == 0 ? std::string_view() : std::string_view(name, length);
  const auto found = korvane::core::FindCharset(text, ascii_allowed != 0);
  return found.has_value() ? static_cast<int>(*found) : -1;
}
}
