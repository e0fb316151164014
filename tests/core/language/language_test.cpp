// The language side of the verdict on its own: the case fold letters are read through, and that
// a text weighs the same in capitals as in small letters, under every page.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "codepage/code_pages.h"
#include "language/language.h"

namespace {

using korvane::core::LowerCase;

TEST(LowerCase, FoldsEachBlockTheCodePagesHold) {
  struct Pair {
    std::uint32_t from;
    std::uint32_t to;
  };
  const std::vector<Pair> pairs = {
      {'A', 'A'},       {0xC0, 0xE0},   {0xC4, 0xE4},   {0xD6, 0xF6},   {0xD7, 0xD7},  // ×
      {0xD8, 0xF8},     {0xDE, 0xFE},   {0xDF, 0xDF},   {0xE4, 0xE4},   {0x100, 0x101},
      {0x101, 0x101},   {0x104, 0x105}, {0x10C, 0x10D}, {0x116, 0x117}, {0x12E, 0x12F},
      {0x136, 0x137},   {0x138, 0x138}, {0x139, 0x13A}, {0x13B, 0x13C}, {0x141, 0x142},
      {0x147, 0x148},   {0x148, 0x148}, {0x149, 0x149}, {0x14A, 0x14B}, {0x160, 0x161},
      {0x16A, 0x16B},   {0x172, 0x173}, {0x176, 0x177}, {0x178, 0xFF},  {0x179, 0x17A},
      {0x17D, 0x17E},   {0x17E, 0x17E}, {0x17F, 0x17F}, {0x400, 0x450}, {0x401, 0x451},
      {0x40F, 0x45F},   {0x410, 0x430}, {0x42F, 0x44F}, {0x430, 0x430}, {0x451, 0x451},
      {0x2554, 0x2554},
  };
  for (const Pair& pair : pairs) {
    EXPECT_EQ(LowerCase(pair.from), pair.to) << std::hex << pair.from;
  }
}

// Under every page, every letter read is in small letters, and a capital reads as its small
// letter wherever the page holds both.
TEST(LowerCase, EveryPageReadsLettersInSmallLetters) {
  for (std::size_t page = 0; page < korvane::core::CodePageCount; ++page) {
    const auto id = static_cast<korvane::core::CodePageId>(page);
    std::array<int, 0x500> byteOf{};
    byteOf.fill(-1);
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
      const std::uint32_t c = korvane::core::CodePageCharacter(id, static_cast<std::uint8_t>(byte));
      if (c < byteOf.size()) {
        byteOf[c] = static_cast<int>(byte);
      }
    }
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
      const std::size_t input = korvane::core::InputSymbols[byte];
      const std::uint16_t read = korvane::core::PageCharacters[page][input];
      if (read == korvane::core::EdgeCharacter || read >= korvane::core::NoTextCharacter) {
        continue;
      }
      EXPECT_EQ(LowerCase(read), read) << page << " " << byte;
      const int small = byteOf[read];
      if (small >= 0) {
        EXPECT_EQ(korvane::core::PageCharacters
                      [page][korvane::core::InputSymbols[static_cast<std::size_t>(small)]],
                  read);
      }
    }
  }
}

korvane::core::LanguageScores Weigh(std::string_view bytes) {
  korvane::core::LanguageCounts counts;
  korvane::core::FeedLanguage(
      counts, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return korvane::core::WeighLanguages(counts, {});
}

// The same words in capitals and in small letters weigh alike under the pages they are written
// in, for each language.
TEST(WeighLanguages, CapitalsWeighAsSmallLetters) {
  // "Žąsys skrenda į pietus" in Windows-1257, and in capitals.
  const std::string small = "\xFE\xE0sys skrenda \xE1 pietus, o v\xEBjas \xFB\xFEia";
  const std::string capitals = "\xDE\xC0SYS SKRENDA \xC1 PIETUS, O V\xCBJAS \xDB\xDEIA";
  const korvane::core::LanguageScores a = Weigh(small);
  const korvane::core::LanguageScores b = Weigh(capitals);
  for (const korvane::core::CodePageId page :
       {korvane::core::Windows1257, korvane::core::Iso8859_13}) {
    EXPECT_EQ(a.score[page], b.score[page]) << page;
    EXPECT_EQ(a.letters[page], b.letters[page]) << page;
  }
  // And Windows-1257 reads them as Lithuanian first.
  const auto& scores = a.score[korvane::core::Windows1257];
  for (std::size_t language = 1; language < korvane::core::LanguageCount; ++language) {
    EXPECT_GT(scores[korvane::core::Lithuanian], scores[language]) << language;
  }
}

}  // namespace
