/*
 * Scores how well a sample fits each language under each code page, from counts of neighbouring
 * symbol pairs. FeedLanguage takes the input in order, over one or more calls, and reduces it to
 * pair counts and a set of the high bytes seen; WeighLanguages then works from those alone. It
 * splits the pairs by how much the page matters: ASCII pairs are weighed once for all pages, pairs
 * of a high byte and an ASCII symbol once per group of agreeing pages, and pairs of two high bytes
 * page by page.
 */
#include "language/language.h"

namespace korvane::core {

// The last symbol is kept in counts.previous, so a pair split between two calls is still counted:
// feeding "ab" and then "c" gives the same pairs as feeding "abc".
void FeedLanguage(LanguageCounts& counts, std::span<const std::uint8_t> bytes) {
  // Needs sampled to be at most LanguageSampleLimit, or the unsigned difference would wrap; taking
  // no more than room keeps it so. Once the limit is reached, further input changes nothing.
  const std::size_t room = LanguageSampleLimit - counts.sampled;
  const std::size_t take = bytes.size() < room ? bytes.size() : room;
  std::uint8_t previous = counts.previous;
  for (std::size_t i = 0; i < take; ++i) {
    // A run of edges is one edge, as the tables count them.
    const std::uint8_t b = bytes[i];
    const std::uint8_t symbol = InputSymbols[b];
    if (previous != 0 || symbol != 0) {
      // The row is the first symbol and the column the second, so "ab" and "ba" have separate
      // counters.
      ++counts.pairs[previous * InputSymbolCount + symbol];
    }
    if (b >= 0x80) {
      // One bit per high byte, in two words: 0xE1 sets bit 33 of word 1, which WeighLanguages
      // finds again as high = 97.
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

// Tells letters by the page's character alone, while the letter counts below ask ClassTables about
// high bytes.
constexpr bool IsLetterCharacter(std::uint16_t c) {
  return c != EdgeCharacter && c != SignCharacter;
}

struct PageList {
  std::array<CodePageId, CodePageCount> pages{};
  std::size_t count = 0;
};

// What one pair adds under one page.
struct PairWeights {
  std::array<std::int64_t, LanguageCount> score{};
  std::array<std::uint64_t, LanguageCount> foreignHighLetters{};
  std::uint64_t signsBesideLetters = 0;
  std::uint64_t letters = 0;
  std::uint64_t highLetters = 0;
};

// Adds to weights instead of setting them, so one PairWeights can gather many pairs of the same
// page or group. n is how often the pair occurred.
void WeighPair(PairWeights& weights, CodePageId page, std::size_t first, std::size_t second,
               std::uint16_t n) {
  const std::uint16_t a = PageCharacters[page][first];
  const std::uint16_t b = PageCharacters[page][second];
  // Edges in a row are one edge, as the tables count them.
  if (a == EdgeCharacter && b == EdgeCharacter) {
    return;
  }
  const bool secondHigh = second >= AsciiSymbolCount;
  const auto& symbols = PageLanguageSymbols[page];
  for (std::size_t language = 0; language < LanguageCount; ++language) {
    const std::uint8_t x = symbols[language][first];
    const std::uint8_t y = symbols[language][second];
    weights.score[language] +=
        static_cast<std::int64_t>(n) * LanguageTables[language].follows[x][y];
    weights.foreignHighLetters[language] += secondHigh && y == ForeignLetter ? n : 0U;
  }
  // Both orders count, so a sign between two letters adds 2, once for each of its pairs.
  if ((a == SignCharacter && IsLetterCharacter(b)) ||
      (IsLetterCharacter(a) && b == SignCharacter)) {
    weights.signsBesideLetters += n;
  }
  // Only the second symbol is counted, since the first was already the second of the pair before
  // it; counting both would double the letters. An ASCII symbol other than the edge is a letter.
  const bool letter =
      secondHigh ? IsLetter(ClassTables[page][second - AsciiSymbolCount + 0x80]) : second != 0;
  if (letter) {
    weights.letters += n;
    weights.highLetters += secondHigh ? n : 0U;
  }
}

void AddWeights(LanguageScores& scores, CodePageId page, const PairWeights& weights) {
  for (std::size_t language = 0; language < LanguageCount; ++language) {
    scores.score[page][language] += weights.score[language];
    scores.foreignHighLetters[page][language] += weights.foreignHighLetters[language];
  }
  scores.signsBesideLetters[page] += weights.signsBesideLetters;
  scores.letters[page] += weights.letters;
  scores.highLetters[page] += weights.highLetters;
}

// The pairs of one high byte with ASCII symbols on either side. Pages that read the byte as the
// same character, alike a letter or not, weigh each such pair alike: each group is weighed once.
void WeighBesideAscii(LanguageScores& scores, const LanguageCounts& counts, const PageList& pages,
                      std::size_t high) {
  const std::size_t symbol = AsciiSymbolCount + high;
  // Indexed by position in the page list, not by page id. If the first and third of three pages
  // agree and the second differs, groupOf is 0, 1, 0 and each pair is weighed twice instead of
  // three times.
  std::array<std::size_t, CodePageCount> groupOf{};
  std::array<CodePageId, CodePageCount> leaders{};
  std::size_t groups = 0;
  for (std::size_t p = 0; p < pages.count; ++p) {
    const CodePageId page = pages.pages[p];
    const std::uint16_t character = PageCharacters[page][symbol];
    const bool letter = IsLetter(ClassTables[page][high + 0x80]);
    std::size_t g = 0;
    // The leader's tables stand in for its whole group, so both things WeighPair takes from the
    // byte's reading, its character and its letter class, have to match.
    while (g < groups && (PageCharacters[leaders[g]][symbol] != character ||
                          IsLetter(ClassTables[leaders[g]][high + 0x80]) != letter)) {
      ++g;
    }
    if (g == groups) {
      leaders[groups++] = page;
    }
    groupOf[p] = g;
  }
  std::array<PairWeights, CodePageCount> weights{};
  // Symbol 0, the edge, is included, so this also covers high bytes at the start or end of a word.
  for (std::size_t ascii = 0; ascii < AsciiSymbolCount; ++ascii) {
    const std::uint16_t before = counts.pairs[ascii * InputSymbolCount + symbol];
    const std::uint16_t after = counts.pairs[symbol * InputSymbolCount + ascii];
    for (std::size_t g = 0; g < groups; ++g) {
      if (before != 0) {
        WeighPair(weights[g], leaders[g], ascii, symbol, before);
      }
      if (after != 0) {
        WeighPair(weights[g], leaders[g], symbol, ascii, after);
      }
    }
  }
  // Each page gets its group's full weights, so the scores come out as if it had been weighed by
  // itself.
  for (std::size_t p = 0; p < pages.count; ++p) {
    AddWeights(scores, pages.pages[p], weights[groupOf[p]]);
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
      // The same second-symbol rule as in WeighPair, so ASCII letters and letters from pairs with
      // high bytes add up without overlap.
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
  std::array<std::uint8_t, 128> held{};
  std::size_t heldCount = 0;
  for (std::size_t high = 0; high < 128; ++high) {
    // A high byte missing from the set has no pairs at all, so skipping it loses nothing and
    // spares the walk over its row and column.
    if (((counts.highBytes[high >> 6U] >> (high & 63U)) & 1U) != 0) {
      held[heldCount++] = static_cast<std::uint8_t>(high);
      WeighBesideAscii(scores, counts, pages, high);
    }
  }
  for (std::size_t i = 0; i < heldCount; ++i) {
    const std::size_t first = AsciiSymbolCount + held[i];
    // Runs over the full list again, not from i on, because order matters and a doubled byte pairs
    // with itself.
    for (std::size_t j = 0; j < heldCount; ++j) {
      const std::size_t second = AsciiSymbolCount + held[j];
      const std::uint16_t n = counts.pairs[first * InputSymbolCount + second];
      if (n == 0) {
        continue;
      }
      for (std::size_t p = 0; p < pages.count; ++p) {
        // Must start empty for each page, or the weights of earlier pages would be added to this
        // one too.
        PairWeights weights;
        WeighPair(weights, pages.pages[p], first, second, n);
        AddWeights(scores, pages.pages[p], weights);
      }
    }
  }
  return scores;
}

}  // namespace korvane::core
