// How the code pages read the high bytes an input holds, as sets of pages (bit p for page p):
// which pages read every byte as another page does, which leave some byte undefined, which read
// some byte as another letter. Taken once per verdict from constant sets per byte, so that
// comparing two readings costs a bit test instead of a walk over the bytes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "codepage/code_pages.h"
#include "verdict/character_class.h"

namespace korvane::core {

using PageSet = std::uint32_t;
static_assert(CodePageCount <= 32);
inline constexpr PageSet AllPages = (PageSet{1} << CodePageCount) - 1;

constexpr bool HasPage(PageSet set, std::size_t page) {
  return ((set >> page) & 1U) != 0;
}

// For each high byte (b - 0x80) and page, the pages that read it as the same character; those
// that read it as another, either of the two a letter; and the pages it is undefined in.
struct ByteReadings {
  std::array<std::array<PageSet, CodePageCount>, 128> same{};
  std::array<std::array<PageSet, CodePageCount>, 128> otherLetter{};
  std::array<PageSet, 128> undefined{};
};

constexpr ByteReadings BuildByteReadings() {
  ByteReadings readings;
  for (std::size_t b = 0; b < 128; ++b) {
    PageSet letters = 0;
    for (std::size_t p = 0; p < CodePageCount; ++p) {
      const std::uint32_t c = CodePageTables[p][b + 0x80];
      readings.undefined[b] |= c == UndefinedCharacter ? PageSet{1} << p : 0;
      letters |= IsLetter(ClassTables[p][b + 0x80]) ? PageSet{1} << p : 0;
    }
    PageSet grouped = 0;
    for (std::size_t p = 0; p < CodePageCount; ++p) {
      if (HasPage(grouped, p)) {
        continue;
      }
      PageSet group = 0;
      for (std::size_t q = p; q < CodePageCount; ++q) {
        group |= CodePageTables[q][b + 0x80] == CodePageTables[p][b + 0x80] ? PageSet{1} << q : 0;
      }
      grouped |= group;
      // Another character, a letter on either side.
      const PageSet other = AllPages & ~group & (HasPage(letters, p) ? AllPages : letters);
      for (std::size_t q = p; q < CodePageCount; ++q) {
        if (HasPage(group, q)) {
          readings.same[b][q] = group;
          readings.otherLetter[b][q] = other;
        }
      }
    }
  }
  return readings;
}
inline constexpr ByteReadings ByteReadingTables = BuildByteReadings();

// How the pages read the high bytes of one input (bit b - 0x80 of held).
struct PageReadings {
  // For each page, the pages that read every byte held as it does (itself among them).
  std::array<PageSet, CodePageCount> same{};
  // For each page, the pages that read some byte held as another letter, or a letter as another
  // character.
  std::array<PageSet, CodePageCount> otherLetter{};
  PageSet undefined = 0;  // the pages some byte held is undefined in
};

constexpr PageReadings ReadingsOfBytes(const std::array<std::uint64_t, 2>& held) {
  PageReadings readings;
  readings.same.fill(AllPages);
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::uint64_t bits = held[half]; bits != 0; bits &= bits - 1) {
      const std::size_t b = 64 * half + static_cast<std::size_t>(std::countr_zero(bits));
      for (std::size_t p = 0; p < CodePageCount; ++p) {
        readings.same[p] &= ByteReadingTables.same[b][p];
        readings.otherLetter[p] |= ByteReadingTables.otherLetter[b][p];
      }
      readings.undefined |= ByteReadingTables.undefined[b];
    }
  }
  return readings;
}

}  // namespace korvane::core
