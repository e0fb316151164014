// The language side of the verdict on its own: the case fold letters are read through, and that
// a text weighs the same in capitals as in small letters, under every page.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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

// What the weighing must give, walked pair by pair over the sample's bytes under each page: a
// run of edges is one edge, and an edge beside an edge weighs nothing.
korvane::core::LanguageScores WeighedByHand(
    std::span<const std::uint8_t> sample,
    const std::array<bool, korvane::core::CodePageCount>& excluded) {
  using namespace korvane::core;
  LanguageScores scores;
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    if (excluded[page]) {
      continue;
    }
    std::size_t first = 0;
    for (const std::uint8_t byte : sample) {
      const std::size_t second = InputSymbols[byte];
      const std::uint16_t a = PageCharacters[page][first];
      const std::uint16_t b = PageCharacters[page][second];
      const bool counted = first != 0 || second != 0;
      if (counted && !(a == EdgeCharacter && b == EdgeCharacter)) {
        const bool high = second >= AsciiSymbolCount;
        for (std::size_t language = 0; language < LanguageCount; ++language) {
          const std::uint8_t x = PageLanguageSymbols[page][language][first];
          const std::uint8_t y = PageLanguageSymbols[page][language][second];
          scores.score[page][language] += LanguageTables[language].follows[x][y];
          scores.foreignHighLetters[page][language] += high && y == ForeignLetter ? 1U : 0U;
        }
        const auto letterCharacter = [](std::uint16_t c) {
          return c != EdgeCharacter && c != SignCharacter;
        };
        if ((a == SignCharacter && letterCharacter(b)) ||
            (letterCharacter(a) && b == SignCharacter)) {
          ++scores.signsBesideLetters[page];
        }
        if (high ? IsLetter(ClassTables[page][second - AsciiSymbolCount + 0x80]) : second != 0) {
          ++scores.letters[page];
          scores.highLetters[page] += high ? 1U : 0U;
        }
      }
      first = second;
    }
  }
  return scores;
}

// The weighing, with its shortcuts (pages reading the sample alike weighed once, each symbol's
// pairs with ASCII summed once, counts fed sixteen bytes at a time), gives what the walk does,
// on every page and language, whatever the pieces the sample came in.
TEST(WeighLanguages, GivesWhatAWalkOverThePairsGives) {
  std::vector<std::string> texts = {
      "",
      "plain ASCII, words   and  runs of  blanks\r\n",
      // Lithuanian in CP775 and Windows-1257, Russian in CP866, box drawing and signs.
      "\xD0ios \xE8ia\xB5\xB6\xB7 \xD5kis, \xEBj\xE0 \xC9\xCD\xCD\xBB \xB0\xB1 5 \xF1 7 ",
      "\xDE\xC0SYS skrenda \xE1 pietus\xA0\xAD-- \x84\x93 \x96 \x80\x81\x8D\x8F\x90",
      "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0! \x8A\xA0\xAA \xA4\xA5\xAB\xA0?",
  };
  // Every byte after every other, and a long mixed text past several steps.
  std::string every;
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; b += 7) {
      every += static_cast<char>(a);
      every += static_cast<char>(b);
    }
  }
  texts.push_back(every);
  std::string mixed;
  std::uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    x = x * 1103515245U + 12345U;
    const unsigned r = (x >> 16U) % 10U;
    mixed += r < 5   ? static_cast<char>('a' + (x >> 8U) % 26U)
             : r < 7 ? ' '
             : r < 8 ? static_cast<char>('A' + (x >> 8U) % 26U)
                     : static_cast<char>(0x80U + (x >> 8U) % 128U);
  }
  texts.push_back(mixed);
  std::array<bool, korvane::core::CodePageCount> none{};
  std::array<bool, korvane::core::CodePageCount> some{};
  some[korvane::core::Windows1252] = some[korvane::core::Cp775] = some[korvane::core::Koi8R] = true;
  for (const std::string& text : texts) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{4096}}) {
      korvane::core::LanguageCounts counts;
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        korvane::core::FeedLanguage(counts, bytes.subspan(at, std::min(piece, bytes.size() - at)));
      }
      for (const auto& excluded : {none, some}) {
        const korvane::core::LanguageScores expected = WeighedByHand(bytes, excluded);
        const korvane::core::LanguageScores got = korvane::core::WeighLanguages(counts, excluded);
        for (std::size_t page = 0; page < korvane::core::CodePageCount; ++page) {
          const std::string where = text.substr(0, 12) + " by " + std::to_string(piece) +
                                    ", page " + std::to_string(page);
          EXPECT_EQ(got.score[page], expected.score[page]) << where;
          EXPECT_EQ(got.foreignHighLetters[page], expected.foreignHighLetters[page]) << where;
          EXPECT_EQ(got.signsBesideLetters[page], expected.signsBesideLetters[page]) << where;
          EXPECT_EQ(got.letters[page], expected.letters[page]) << where;
          EXPECT_EQ(got.highLetters[page], expected.highLetters[page]) << where;
        }
      }
    }
  }
}

// The bound never says no page reads another language better when one does, and says so for
// plain Lithuanian under its own page, where the verdict then skips the weighing.
TEST(OtherLanguageMayReadBetter, NeverMissesAReadingThatWins) {
  using namespace korvane::core;
  struct Case {
    std::string_view text;
    CodePageId page;  // the page asked about
    bool lithuanianWins;
  };
  const std::array<Case, 6> cases{{
      // Three sentences of Lithuanian in CP775 and Windows-1257.
      {"\xBEiandien \xD8"
       "alia pieva, o v\xD3jas pu\xD1ia mi\xD5ke. Vaikai \xD8"
       "aid\xD8ia kieme, mo\xD1iut\xD3 s\xD3"
       "di prie lango ir mezga \xD5iltas kojines. \xC7kininkas aria lauk\xD0, "
       "pauk\xD5\xD1iai skrenda \xD4 pietus.",
       Cp775, true},
      {"\xD0iandien \xFE"
       "alia pieva, o v\xEBjas pu\xE8ia mi\xF0ke. Vaikai \xFE"
       "aid\xFEia kieme, mo\xE8iut\xEB s\xEB"
       "di prie lango ir mezga \xF0iltas kojines. \xDBkininkas aria lauk\xE0, "
       "pauk\xF0\xE8iai skrenda \xE1 pietus.",
       Windows1257, true},
      // Latvian, Polish, German and Russian asked about as Lithuanian.
      {"R\xEEts ir skaists, saule sp\xEE"
       "d p\xE2r j\xFBru, b\xE7rni sp\xE7l\xE7jas d\xE2rz\xE2.",
       Windows1257, false},
      {"Rano by\xB3o cicho, s\xB3o\xF1"
       "ce \x9Cwieci\xB3o nad rzek\xB9, dzieci bawi\xB3y si\xEA.",
       Windows1257, false},
      {"Die Gro\xDFmutter backte Brot, die Kinder spielten im Hof, \xFC"
       "ber dem Flu\xDF.",
       Windows1257, false},
      {"\x93\xE2\xE0\xAE \xA1\xEB\xAB\xAE \xE2\xA8\xE5\xA8\xAC, \xE1\xAE\xAB\xAD\xE6\xA5 "
       "\xE1\xA2\xA5\xE2\xA8\xAB\xAE \xAD\xA0\xA4 \xE0\xA5\xAA\xAE\xA9.",
       Cp775, false},
  }};
  for (const Case& row : cases) {
    LanguageCounts counts;
    FeedLanguage(
        counts, std::span(reinterpret_cast<const std::uint8_t*>(row.text.data()), row.text.size()));
    const LanguageScores scores = WeighLanguages(counts, {});
    const std::int64_t own = scores.score[row.page][Lithuanian];
    for (const std::int64_t margin : {std::int64_t{0}, std::int64_t{32}, std::int64_t{400}}) {
      std::int64_t best = std::numeric_limits<std::int64_t>::min();
      for (std::size_t page = 0; page < CodePageCount; ++page) {
        for (std::size_t language = 1; language < LanguageCount; ++language) {
          best = std::max(best, scores.score[page][language]);
        }
      }
      const bool may = OtherLanguageMayReadBetter(counts, row.page, Lithuanian, margin);
      if (best >= own + margin) {
        EXPECT_TRUE(may) << row.text.substr(0, 10) << " by " << margin;
      }
      if (row.lithuanianWins && margin == 32) {
        EXPECT_FALSE(may) << row.text.substr(0, 10);
      }
    }
  }
}

}  // namespace
