#include "language/language.h"

namespace korvane::core {

void FeedLanguage(LanguageCounts& counts, std::span<const std::uint8_t> bytes) {
  const std::size_t room = LanguageSampleLimit - counts.sampled;
  const std::size_t take = bytes.size() < room ? bytes.size() : room;
  std::uint8_t previous = counts.previous;
  for (std::size_t i = 0; i < take; ++i) {
    // A run of edges is one edge, as the tables count them.
    const std::uint8_t b = bytes[i];
    const std::uint8_t symbol = InputSymbols[b];
    if (previous != 0 || symbol != 0) {
      ++counts.pairs[previous * InputSymbolCount + symbol];
    }
    if (b >= 0x80) {
      counts.highBytes[(b >> 6U) & 1U] |= std::uint64_t{1} << (b & 63U);
    }
    previous = symbol;
  }
  counts.previous = previous;
  counts.sampled += take;
}

namespace {

// ASCII letters and the edge read alike under every page.
constexpr std::array<LanguageSymbolTable, LanguageCount> AsciiLanguageSymbols =
    PageLanguageSymbols[0];

constexpr bool IsLetterCharacter(std::uint16_t c) {
  return c != EdgeCharacter && c != SignCharacter;
}

struct PageList {
  std::array<CodePageId, CodePageCount> pages{};
  std::size_t count = 0;
};

// A pair with at least one high byte, weighed under every page not excluded.
void WeighHighPair(LanguageScores& scores, const PageList& pages, std::size_t first,
                   std::size_t second, std::uint16_t n) {
  const bool secondHigh = second >= AsciiSymbolCount;
  for (std::size_t p = 0; p < pages.count; ++p) {
    const CodePageId page = pages.pages[p];
    const std::uint16_t a = PageCharacters[page][first];
    const std::uint16_t b = PageCharacters[page][second];
    // Edges in a row are one edge, as the tables count them.
    if (a == EdgeCharacter && b == EdgeCharacter) {
      continue;
    }
    const auto& symbols = PageLanguageSymbols[page];
    for (std::size_t language = 0; language < LanguageCount; ++language) {
      const std::uint8_t x = symbols[language][first];
      const std::uint8_t y = symbols[language][second];
      scores.score[page][language] +=
          static_cast<std::int64_t>(n) * LanguageTables[language].follows[x][y];
      scores.foreignHighLetters[page][language] += secondHigh && y == ForeignLetter ? n : 0U;
    }
    if ((a == SignCharacter && IsLetterCharacter(b)) ||
        (IsLetterCharacter(a) && b == SignCharacter)) {
      scores.signsBesideLetters[page] += n;
    }
    const bool letter =
        secondHigh ? IsLetter(ClassTables[page][second - AsciiSymbolCount + 0x80]) : second != 0;
    if (letter) {
      scores.letters[page] += n;
      scores.highLetters[page] += secondHigh ? n : 0U;
    }
  }
}

}  // namespace

LanguageScores WeighLanguages(const LanguageCounts& counts,
                              const std::array<bool, CodePageCount>& excluded) {
  LanguageScores scores;
  PageList pages;
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    if (!excluded[page]) {
      pages.pages[pages.count++] = page;
    }
  }
  // Pairs of ASCII symbols score the same under every page: weighed once, added to each.
  std::array<std::int64_t, LanguageCount> asciiScore{};
  std::uint64_t asciiLetters = 0;
  for (std::size_t first = 0; first < AsciiSymbolCount; ++first) {
    for (std::size_t second = 0; second < AsciiSymbolCount; ++second) {
      const std::uint16_t n = counts.pairs[first * InputSymbolCount + second];
      if (n == 0 || (first == 0 && second == 0)) {
        continue;
      }
      for (std::size_t language = 0; language < LanguageCount; ++language) {
        asciiScore[language] +=
            static_cast<std::int64_t>(n) *
            LanguageTables[language].follows[AsciiLanguageSymbols[language][first]]
                                            [AsciiLanguageSymbols[language][second]];
      }
      asciiLetters += second != 0 ? n : 0U;
    }
  }
  for (std::size_t p = 0; p < pages.count; ++p) {
    const CodePageId page = pages.pages[p];
    for (std::size_t language = 0; language < LanguageCount; ++language) {
      scores.score[page][language] += asciiScore[language];
    }
    scores.letters[page] += asciiLetters;
  }
  // Pairs with a high byte: only the high bytes the sample holds have any.
  std::array<std::uint8_t, InputSymbolCount> present{};
  std::size_t presentCount = 0;
  for (std::size_t s = 0; s < AsciiSymbolCount; ++s) {
    present[presentCount++] = static_cast<std::uint8_t>(s);
  }
  for (std::size_t high = 0; high < 128; ++high) {
    if (((counts.highBytes[high >> 6U] >> (high & 63U)) & 1U) != 0) {
      present[presentCount++] = static_cast<std::uint8_t>(AsciiSymbolCount + high);
    }
  }
  for (std::size_t i = 0; i < presentCount; ++i) {
    const std::size_t first = present[i];
    for (std::size_t j = first < AsciiSymbolCount ? AsciiSymbolCount : 0; j < presentCount; ++j) {
      const std::size_t second = present[j];
      const std::uint16_t n = counts.pairs[first * InputSymbolCount + second];
      if (n != 0) {
        WeighHighPair(scores, pages, first, second, n);
      }
    }
  }
  return scores;
}

}  // namespace korvane::core
