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
        const std::uint16_t a = PageCharacters[page][first];
        const std::uint16_t b = PageCharacters[page][second];
        // Edges in a row are one edge, as the tables count them.
        if (a == EdgeCharacter && b == EdgeCharacter) {
          continue;
        }
        for (std::size_t language = 0; language < LanguageCount; ++language) {
          const std::uint8_t x = LanguageSymbol(LetterIndexes[language], a);
          const std::uint8_t y = LanguageSymbol(LetterIndexes[language], b);
          scores.score[page][language] +=
              static_cast<std::int64_t>(n) * LanguageTables[language].follows[x][y];
          scores.foreignHighLetters[page][language] +=
              second >= AsciiSymbolCount && y == ForeignLetter ? n : 0U;
        }
        const auto isLetter = [](std::uint16_t c) {
          return c != EdgeCharacter && c != SignCharacter;
        };
        if ((a == SignCharacter && isLetter(b)) || (isLetter(a) && b == SignCharacter)) {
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
