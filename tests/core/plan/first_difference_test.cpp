// Where two readings first differ: the word around the first byte the pages read differently,
// bounded where either reading has a blank or a mark, cut after 40 bytes, within 4 KiB.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "codepage/code_pages.h"
#include "plan/first_difference.h"

namespace {

using korvane::core::Cp770;
using korvane::core::Cp775;

std::string WordOf(std::string_view text, korvane::core::CodePageId a,
                   korvane::core::CodePageId b) {
  const korvane::core::ByteRange range = korvane::core::FirstDifference(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), a, b);
  return std::string(text.substr(range.start, range.end - range.start));
}

TEST(FirstDifference, TheWordAroundTheFirstByteReadOtherwise) {
  // 0xD0 is š in CP775 and ą in CP770; both read 0x20, '.' and ASCII letters alike.
  struct Case {
    std::string text;
    std::string word;
  };
  const std::vector<Case> cases = {
      {"Labas, pa\xD0ol\xD0s vakare", "pa\xD0ol\xD0s"},
      {"\xD0ol\xD0s", "\xD0ol\xD0s"},  // at the very start and end
      {"ne.\xD0is(kitas)", "\xD0is"},  // marks bound it
      {"plain words only", ""},        // read alike
      {"", ""},
      {std::string(50, 'a') + "\xD0" + std::string(50, 'b'),  // the start reaches back, then
       std::string(50, 'a') + "\xD0"},                        // no more than 40 from it
      {std::string(4096, 'a') + "\xD0", ""},                  // beyond the first 4 KiB
      {std::string(4095, ' ') + "\xD0", "\xD0"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(WordOf(test.text, Cp775, Cp770), test.word) << test.text.size();
  }
  EXPECT_EQ(WordOf("pa\xD0ol", Cp775, Cp775), "");
}

// A byte both pages leave undefined reads alike (as U+FFFD) and is no difference; one that only
// one page leaves undefined is.
TEST(FirstDifference, UndefinedBytesAreOneCharacter) {
  for (std::size_t page = 0; page < korvane::core::CodePageCount; ++page) {
    const auto id = static_cast<korvane::core::CodePageId>(page);
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
      const std::string text(1, static_cast<char>(byte));
      EXPECT_EQ(WordOf(text, id, id), "") << page << " " << byte;
    }
  }
  const auto windows1252 = korvane::core::Windows1252;
  const auto iso8859_1 = korvane::core::Iso8859_1;
  // 0x81 is undefined in Windows-1252 and a C1 control in ISO-8859-1; 0x41 is A in both.
  EXPECT_EQ(WordOf("A\x81", windows1252, iso8859_1), "A\x81");
}

}  // namespace
