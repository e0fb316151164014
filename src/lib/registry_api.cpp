// The registry's entries through the C API: the run-time count, the lookup `vrk -c` does, and
// what each entry is: names, letter codes, the letters as text, its common member.
#include <array>
#include <cstddef>
#include <string_view>

#include "charset/charset_registry.h"
#include "charset/find_charset.h"
#include "codepage/common_member.h"
#include "korvane/korvane.h"
#include "sized_struct.h"

// Describes the registry's entries by number and finds an entry by name. One entry number indexes
// CharsetRegistry, CommonMembers and LetterTexts alike, so the three must keep the same order. The
// letters as UTF-8 are worked out at compile time, and korvane_entry_describe only hands out
// pointers to constant data, which the caller must not free. The assertion ties the public letter
// count to the core's.
static_assert(KORVANE_LETTER_COUNT == korvane::core::LetterCount);

namespace {

// The smallest struct_size that describe accepts, ending with common_member.
constexpr std::size_t FirstInfoSize =
    offsetof(korvane_entry_info, common_member) + sizeof(korvane_entry_info::common_member);

// An entry's letters as UTF-8 text: each letter code read in the common member (ASCII as it is).
using LetterText = std::array<char, korvane::core::LetterCount * 3 + 1>;

constexpr LetterText LettersOf(std::size_t entry) {
  // The array starts as zeros and has one place more than three bytes a letter need, so the text
  // ends with a NUL without one being written.
  LetterText text{};
  std::size_t at = 0;
  for (const std::uint8_t code : korvane::core::CharsetRegistry[entry].letterRow) {
    const int member = korvane::core::CommonMembers[entry];
    // A negative common member means there is no page to read the code in, so the code itself is
    // taken as the character.
    const std::uint32_t c = member < 0 ? code
                                       : korvane::core::CodePageCharacter(
                                             static_cast<korvane::core::CodePageId>(member), code);
    if (c < 0x80) {
      text[at++] = static_cast<char>(c);
    } else if (c < 0x800) {
      // The two-byte form. For U+0104 the upper bits give 0xC0 | 4 = 0xC4 and the lower six give
      // 0x80 | 4 = 0x84.
      text[at++] = static_cast<char>(0xC0 | (c >> 6));
      text[at++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // The three-byte form is the longest written here, so the letters must lie at or below
      // U+FFFF.
      text[at++] = static_cast<char>(0xE0 | (c >> 12));
      text[at++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text[at++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

constexpr std::array<LetterText, korvane::core::CharsetCount> BuildLetterTexts() {
  std::array<LetterText, korvane::core::CharsetCount> texts{};
  for (std::size_t entry = 0; entry < texts.size(); ++entry) {
    texts[entry] = LettersOf(entry);
  }
  return texts;
}

constexpr std::array<LetterText, korvane::core::CharsetCount> LetterTexts = BuildLetterTexts();
// Checks the encoder against a known row during the build. The comparison needs ordinary string
// literals to be compiled as UTF-8.
static_assert(std::string_view(LetterTexts[1].data()) == "ĄČĘĖĮŠŲŪŽąčęėįšųūž");

bool IsEntry(int entry) {
  return entry >= 0 && static_cast<std::size_t>(entry) < korvane::core::CharsetCount;
}

}  // namespace

extern "C" {

int korvane_entry_count(void) {
  return static_cast<int>(korvane::core::CharsetCount);
}

korvane_status korvane_entry_find(const char* name, size_t length, unsigned flags, int* entry) {
  if (entry == nullptr || (name == nullptr && length > 0) || (flags & ~KORVANE_FIND_ASCII) != 0) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  const std::string_view text = length == 0 ? std::string_view() : std::string_view(name, length);
  const auto found = korvane::core::FindCharset(text, (flags & KORVANE_FIND_ASCII) != 0);
  // A failed lookup leaves *entry as it was.
  if (!found.has_value()) {
    return KORVANE_ERROR_UNKNOWN_CHARSET;
  }
  *entry = static_cast<int>(*found);
  return KORVANE_OK;
}

// The registry's names are literals in a constant table, so each view ends with a NUL.
korvane_status korvane_entry_describe(int entry, korvane_entry_info* info) {
  // The struct is checked before the entry, so when both are wrong the caller gets
  // KORVANE_ERROR_INVALID_ARGUMENT.
  if (!korvane::lib::Fits(info, FirstInfoSize)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  if (!IsEntry(entry)) {
    return KORVANE_ERROR_UNKNOWN_CHARSET;
  }
  const auto index = static_cast<std::size_t>(entry);
  const korvane::core::CharsetEntry& found = korvane::core::CharsetRegistry[index];
  // The leading 0 is replaced by the caller's struct_size in Deliver. The letters go out twice: as
  // the registry's own byte codes, then as UTF-8 text.
  korvane::lib::Deliver(korvane_entry_info{0, found.displayName.data(), found.aliasList.data(),
                                           found.letterRow.data(), LetterTexts[index].data(),
                                           korvane::core::CommonMembers[index]},
                        *info);
  return KORVANE_OK;
}
}
