#include "language/language.h"

namespace korvane::core {

void FeedLanguage(LanguageCounts& counts, std::span<const std::uint8_t> bytes) {
  const std::size_t room = LanguageSampleLimit - counts.sampled;
  const std::size_t take = bytes.size() < room ? bytes.size() : room;
  std::uint8_t previous = counts.previous;
  for (std::size_t i = 0; i < take; ++i) {
    // A run of edges is one edge, as the tables count them.
    const std::uint8_t symbol = InputSymbols[bytes[i]];
    if (previous != 0 || symbol != 0) {
      ++counts.pairs[previous * InputSymbolCount + symbol];
    }
    previous = symbol;
  }
  counts.previous = previous;
  counts.sampled += take;
}

LanguageScores WeighLanguages(const LanguageCounts& counts,
                              const std::array<bool, CodePageCount>& excluded) {
  LanguageScores scores;
  for (std::size_t first = 0; first < InputSymbolCount; ++first) {
    for (std::size_t second = 0; second < InputSymbolCount; ++second) {
      const std::uint16_t n = counts.pairs[first * InputSymbolCount + second];
      if (n == 0) {
        continue;
      }
      for (std::size_t page = 0; page < CodePageCount; ++page) {
        if (excluded[page]) {
          continue;
        }
        for (std::size_t language = 0; language < LanguageCount; ++language) {
          const SymbolTable& symbols = SymbolTables[language][page];
          // Edges in a row are one edge, as the tables count them.
          const bool edges = symbols[first] == 0 && symbols[second] == 0;
          scores.score[page][language] +=
              edges ? 0
                    : static_cast<std::int64_t>(n) *
                          LanguageTables[language].follows[symbols[first]][symbols[second]];
          scores.foreignHighLetters[page][language] +=
              second >= AsciiSymbolCount && symbols[second] == ForeignLetter ? n : 0U;
        }
        const SymbolTable& any = SymbolTables[0][page];
        const auto isLetter = [](std::uint8_t symbol) { return symbol != 0 && symbol != Sign; };
        if ((any[first] == Sign && isLetter(any[second])) ||
            (isLetter(any[first]) && any[second] == Sign)) {
          scores.signsBesideLetters[page] += n;
        }
        const CharacterClass kind =
            second < AsciiSymbolCount
                ? (second == 0 ? CharacterClass::Ascii : CharacterClass::LatinLower)
                : ClassTables[page][second - AsciiSymbolCount + 0x80];
        if (IsLetter(kind)) {
          scores.letters[page] += n;
          scores.highLetters[page] += second >= AsciiSymbolCount ? n : 0U;
        }
      }
    }
  }
  return scores;
}

}  // namespace korvane::core
