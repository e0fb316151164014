#include "language/language.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "kernels/high_bytes.h"
#include "verdict/page_readings.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane::core {

namespace {

#if defined(__SSE2__)
// InputSymbols of 16 bytes at once: a high byte is 27 on from 0x80, an ASCII letter 1 to 26 in
// either case, anything else 0.
__m128i SymbolsOf(__m128i bytes) {
  const __m128i high = _mm_cmplt_epi8(bytes, _mm_setzero_si128());
  const __m128i fromA = _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(fromA, _mm_set1_epi8(25)), fromA);
  return _mm_or_si128(
      _mm_and_si128(_mm_add_epi8(fromA, _mm_set1_epi8(1)), letter),
      _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8(0x80 - AsciiSymbolCount)), high));
}

// The pair index of each of 16 bytes with the byte before it (previous for the first).
void PairIndexes(const std::uint8_t* bytes, std::uint8_t previous, std::uint16_t* indexes) {
  const __m128i symbols = SymbolsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
  const __m128i before =
      _mm_or_si128(_mm_slli_si128(symbols, 1), _mm_cvtsi32_si128(static_cast<int>(previous)));
  const __m128i zero = _mm_setzero_si128();
  const __m128i row = _mm_set1_epi16(static_cast<short>(InputSymbolCount));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(indexes),
                   _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(before, zero), row),
                                 _mm_unpacklo_epi8(symbols, zero)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(indexes + 8),
                   _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(before, zero), row),
                                 _mm_unpackhi_epi8(symbols, zero)));
}
#endif

}  // namespace

void FeedLanguage(LanguageCounts& counts, std::span<const std::uint8_t> bytes) {
  const std::size_t room = LanguageSampleLimit - counts.sampled;
  const std::size_t take = bytes.size() < room ? bytes.size() : room;
  const std::uint8_t* const data = bytes.data();
  // Every pair is counted, a run of edges too: weighing leaves edge after edge out, as the
  // tables count a run of edges as one.
  std::uint8_t previous = counts.previous;
  std::size_t i = 0;
#if defined(__SSE2__)
  static_assert(InputSymbolCount * InputSymbolCount <= 0x10000);
  constexpr std::size_t Step = 16;
  for (; i + Step <= take; i += Step) {
    std::array<std::uint16_t, Step> indexes;
    PairIndexes(data + i, previous, indexes.data());
    for (const std::uint16_t index : indexes) {
      ++counts.pairs[index];
    }
    previous = InputSymbols[data[i + Step - 1]];
  }
#endif
  for (; i < take; ++i) {
    const std::uint8_t symbol = InputSymbols[data[i]];
    ++counts.pairs[previous * InputSymbolCount + symbol];
    previous = symbol;
  }
  counts.previous = previous;
  counts.sampled += take;
  const auto hold = [&counts](std::uint8_t b) {
    counts.highBytes[(b >> 6U) & 1U] |= std::uint64_t{1} << (b & 63U);
  };
  std::size_t start = 0;
  for (; start + HighScanStep <= take; start += HighScanStep) {
    for (std::uint64_t mask = HighMask(data + start); mask != 0; mask &= mask - 1) {
      hold(data[start + static_cast<std::size_t>(std::countr_zero(mask))]);
    }
  }
  for (std::size_t k = start; k < take; ++k) {
    if (data[k] >= 0x80) {
      hold(data[k]);
    }
  }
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

// What a page reads each high byte as, in the terms weighing uses: a word's edge, a sign, a
// letter character (neither of the two), a letter by its class.
inline constexpr unsigned EdgeKind = 1;
inline constexpr unsigned SignKind = 2;
inline constexpr unsigned LetterCharacterKind = 4;
inline constexpr unsigned LetterKind = 8;

using KindTable = std::array<std::uint8_t, 128>;

constexpr std::array<KindTable, CodePageCount> BuildKinds() {
  std::array<KindTable, CodePageCount> kinds{};
  for (std::size_t page = 0; page < CodePageCount; ++page) {
    for (std::size_t b = 0; b < 128; ++b) {
      const std::uint16_t c = PageCharacters[page][AsciiSymbolCount + b];
      kinds[page][b] = static_cast<std::uint8_t>(
          (c == EdgeCharacter ? EdgeKind : 0) | (c == SignCharacter ? SignKind : 0) |
          (IsLetterCharacter(c) ? LetterCharacterKind : 0) |
          (IsLetter(ClassTables[page][b + 0x80]) ? LetterKind : 0));
    }
  }
  return kinds;
}
constexpr std::array<KindTable, CodePageCount> PageKinds = BuildKinds();

struct PageList {
  std::array<CodePageId, CodePageCount> pages{};
  std::size_t count = 0;
};

// The pages weighed, and for every page the one weighed for it: pages that read each high byte
// of the sample as the same character weigh alike, so the first of them is weighed for all.
struct Weighed {
  PageList pages;
  PageList leaders;
  PageSet leaderSet = 0;
  std::array<CodePageId, CodePageCount> leaderOf{};
};

Weighed WeighedPages(const LanguageCounts& counts,
                     const std::array<bool, CodePageCount>& excluded) {
  Weighed weighed;
  PageSet included = 0;
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    if (!excluded[page]) {
      weighed.pages.pages[weighed.pages.count++] = page;
      included |= PageSet{1} << page;
    }
  }
  const PageReadings readings = ReadingsOfBytes(counts.highBytes);
  for (std::size_t p = 0; p < weighed.pages.count; ++p) {
    const CodePageId page = weighed.pages.pages[p];
    const auto leader = static_cast<CodePageId>(std::countr_zero(readings.same[page] & included));
    weighed.leaderOf[page] = leader;
    if (leader == page) {
      weighed.leaders.pages[weighed.leaders.count++] = page;
      weighed.leaderSet |= PageSet{1} << page;
    }
  }
  return weighed;
}

// A count with the ASCII symbol beside a high byte.
struct Neighbourhood {
  std::array<std::uint8_t, AsciiSymbolCount> symbols{};
  std::array<std::uint16_t, AsciiSymbolCount> counts{};
  std::size_t size = 0;
  std::uint64_t edges = 0;  // with a word's edge, kept out of the list
  std::uint64_t letters = 0;

  void Add(std::size_t ascii, std::uint16_t n) {
    if (n == 0) {
      return;
    }
    if (ascii == 0) {
      edges += n;
      return;
    }
    symbols[size] = static_cast<std::uint8_t>(ascii);
    counts[size++] = n;
    letters += n;
  }
};

// The counts of one high byte beside ASCII symbols, before it and after it.
struct BesideAscii {
  Neighbourhood before;
  Neighbourhood after;

  BesideAscii(const LanguageCounts& counts, std::size_t high) {
    const std::size_t symbol = AsciiSymbolCount + high;
    for (std::size_t ascii = 0; ascii < AsciiSymbolCount; ++ascii) {
      before.Add(ascii, counts.pairs[ascii * InputSymbolCount + symbol]);
      after.Add(ascii, counts.pairs[symbol * InputSymbolCount + ascii]);
    }
  }

  bool Empty() const { return before.edges + before.letters + after.edges + after.letters == 0; }

  // What these pairs weigh in a language where the byte is the symbol y.
  std::int64_t Sum(std::size_t language, std::uint8_t y) const {
    const auto& follows = LanguageTables[language].follows;
    const auto& ascii = AsciiLanguageSymbols[language];
    // Edges in a row are one edge, as the tables count them.
    std::int64_t sum = y == 0 ? 0
                              : static_cast<std::int64_t>(before.edges) * follows[0][y] +
                                    static_cast<std::int64_t>(after.edges) * follows[y][0];
    for (std::size_t k = 0; k < before.size; ++k) {
      sum += static_cast<std::int64_t>(before.counts[k]) * follows[ascii[before.symbols[k]]][y];
    }
    for (std::size_t k = 0; k < after.size; ++k) {
      sum += static_cast<std::int64_t>(after.counts[k]) * follows[y][ascii[after.symbols[k]]];
    }
    return sum;
  }
};

// The pairs of one high byte with ASCII symbols on either side. What they weigh under a page
// depends only on the character the page reads the byte as, so the pages reading it alike are
// weighed once, and each language's symbol for it once for all the characters it stands for.
void WeighBesideAscii(LanguageScores& scores, const LanguageCounts& counts, PageSet leaders,
                      std::size_t high) {
  const std::size_t symbol = AsciiSymbolCount + high;
  const BesideAscii beside(counts, high);
  if (beside.Empty()) {
    return;  // only beside other high bytes
  }
  const Neighbourhood& before = beside.before;
  const Neighbourhood& after = beside.after;
  // Read only once summed.
  std::array<std::array<std::int64_t, SymbolCount>, LanguageCount> sums;
  std::array<std::array<std::uint64_t, 2>, LanguageCount> summed{};
  const auto sumOf = [&](std::size_t language, std::uint8_t y) {
    std::uint64_t& known = summed[language][y >> 6U];
    if (((known >> (y & 63U)) & 1U) == 0) {
      known |= std::uint64_t{1} << (y & 63U);
      sums[language][y] = beside.Sum(language, y);
    }
    return sums[language][y];
  };
  const std::uint64_t beforeAll = before.edges + before.letters;
  for (PageSet left = leaders; left != 0;) {
    const auto first = static_cast<CodePageId>(std::countr_zero(left));
    const PageSet group = ByteReadingTables.same[high][first] & left;
    left &= ~group;
    std::array<std::int64_t, LanguageCount> score{};
    std::array<std::uint64_t, LanguageCount> foreign{};
    for (std::size_t language = 0; language < LanguageCount; ++language) {
      const std::uint8_t y = PageLanguageSymbols[first][language][symbol];
      score[language] = sumOf(language, y);
      foreign[language] = y == ForeignLetter ? beforeAll : 0U;
    }
    const unsigned kind = PageKinds[first][high];
    const std::uint64_t signs = (kind & SignKind) != 0 ? before.letters + after.letters : 0U;
    const std::uint64_t letters = (kind & LetterKind) != 0 ? beforeAll : 0U;
    for (PageSet pages = group; pages != 0; pages &= pages - 1) {
      const auto page = static_cast<std::size_t>(std::countr_zero(pages));
      for (std::size_t language = 0; language < LanguageCount; ++language) {
        scores.score[page][language] += score[language];
        scores.foreignHighLetters[page][language] += foreign[language];
      }
      scores.signsBesideLetters[page] += signs;
      scores.letters[page] += letters + after.letters;
      scores.highLetters[page] += letters;
    }
  }
}

// A pair of two high bytes of the sample.
struct HighPair {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  std::uint16_t n = 0;
};

// Pairs of high bytes in pieces of this many, on the stack.
inline constexpr std::size_t HighPairPiece = 512;

void WeighHighPairs(LanguageScores& scores, std::span<const HighPair> pairs,
                    const PageList& leaders) {
  for (std::size_t p = 0; p < leaders.count; ++p) {
    const CodePageId page = leaders.pages[p];
    const KindTable& kinds = PageKinds[page];
    std::uint64_t edgePairs = 0;
    std::uint64_t signs = 0;
    std::uint64_t letters = 0;
    for (const HighPair& pair : pairs) {
      const unsigned a = kinds[pair.first];
      const unsigned b = kinds[pair.second];
      edgePairs += (a & b & EdgeKind) != 0 ? pair.n : 0U;
      // A sign before a letter character or after one.
      signs += ((((a << 1U) & b) | ((b << 1U) & a)) & LetterCharacterKind) != 0 ? pair.n : 0U;
      letters += (b & LetterKind) != 0 ? pair.n : 0U;
    }
    scores.signsBesideLetters[page] += signs;
    scores.letters[page] += letters;
    scores.highLetters[page] += letters;
    for (std::size_t language = 0; language < LanguageCount; ++language) {
      const std::uint8_t* const symbols =
          PageLanguageSymbols[page][language].data() + AsciiSymbolCount;
      const auto& follows = LanguageTables[language].follows;
      std::int64_t score = 0;
      std::uint64_t foreign = 0;
      for (const HighPair& pair : pairs) {
        const std::uint8_t y = symbols[pair.second];
        score += static_cast<std::int64_t>(pair.n) * follows[symbols[pair.first]][y];
        foreign += y == ForeignLetter ? pair.n : 0U;
      }
      // Edges in a row are one edge, as the tables count them.
      score -= static_cast<std::int64_t>(edgePairs) * follows[0][0];
      scores.score[page][language] += score;
      scores.foreignHighLetters[page][language] += foreign;
    }
  }
}

struct AsciiWeights {
  std::array<std::int64_t, LanguageCount> score{};
  std::uint64_t letters = 0;
};

AsciiWeights WeighAscii(const LanguageCounts& counts) {
  AsciiWeights weights;
  for (std::size_t first = 0; first < AsciiSymbolCount; ++first) {
    for (std::size_t second = 0; second < AsciiSymbolCount; ++second) {
      const std::uint16_t n = counts.pairs[first * InputSymbolCount + second];
      if (n == 0 || (first == 0 && second == 0)) {
        continue;
      }
      for (std::size_t language = 0; language < LanguageCount; ++language) {
        weights.score[language] +=
            static_cast<std::int64_t>(n) *
            LanguageTables[language].follows[AsciiLanguageSymbols[language][first]]
                                            [AsciiLanguageSymbols[language][second]];
      }
      weights.letters += second != 0 ? n : 0U;
    }
  }
  return weights;
}

struct HeldBytes {
  std::array<std::uint8_t, 128> bytes{};
  std::size_t count = 0;
};

HeldBytes HeldBytesOf(const LanguageCounts& counts) {
  HeldBytes held;
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::uint64_t bits = counts.highBytes[half]; bits != 0; bits &= bits - 1) {
      held.bytes[held.count++] =
          static_cast<std::uint8_t>(64 * half + static_cast<std::size_t>(std::countr_zero(bits)));
    }
  }
  return held;
}

// For each language and high byte, the symbols some page reads the byte as.
using SymbolSet = std::array<std::uint64_t, 2>;

constexpr std::array<std::array<SymbolSet, 128>, LanguageCount> BuildSymbolsRead() {
  std::array<std::array<SymbolSet, 128>, LanguageCount> sets{};
  for (std::size_t language = 0; language < LanguageCount; ++language) {
    for (std::size_t b = 0; b < 128; ++b) {
      for (std::size_t page = 0; page < CodePageCount; ++page) {
        const std::uint8_t y = PageLanguageSymbols[page][language][AsciiSymbolCount + b];
        sets[language][b][y >> 6U] |= std::uint64_t{1} << (y & 63U);
      }
    }
  }
  return sets;
}
constexpr std::array<std::array<SymbolSet, 128>, LanguageCount> SymbolsRead = BuildSymbolsRead();

constexpr bool NoPairWeighsAboveZero() {
  for (const LanguageTable& table : LanguageTables) {
    for (const auto& row : table.follows) {
      for (const std::int8_t weight : row) {
        if (weight > 0) {
          return false;
        }
      }
    }
  }
  return true;
}
// A bound may take a pair of high bytes at nothing.
static_assert(NoPairWeighsAboveZero());

}  // namespace

bool OtherLanguageMayReadBetter(const LanguageCounts& counts, CodePageId page, LanguageId language,
                                std::int64_t margin) {
  const AsciiWeights ascii = WeighAscii(counts);
  std::array<std::int64_t, LanguageCount> bound = ascii.score;
  std::int64_t exact = ascii.score[language];
  const HeldBytes held = HeldBytesOf(counts);
  for (std::size_t i = 0; i < held.count; ++i) {
    const std::size_t high = held.bytes[i];
    const BesideAscii beside(counts, high);
    if (beside.Empty()) {
      continue;
    }
    exact += beside.Sum(language, PageLanguageSymbols[page][language][AsciiSymbolCount + high]);
    // Another language: each byte as the page reading it best there, whichever that is.
    for (std::size_t other = 0; other < LanguageCount; ++other) {
      if (other == language) {
        continue;
      }
      std::int64_t best = std::numeric_limits<std::int64_t>::min();
      for (std::size_t half = 0; half < 2; ++half) {
        for (std::uint64_t ys = SymbolsRead[other][high][half]; ys != 0; ys &= ys - 1) {
          const auto y =
              static_cast<std::uint8_t>(64 * half + static_cast<std::size_t>(std::countr_zero(ys)));
          best = std::max(best, beside.Sum(other, y));
        }
      }
      bound[other] += best;
    }
  }
  // Pairs of high bytes weigh nothing in the bound, and exactly under the page.
  const std::uint8_t* const symbols = PageLanguageSymbols[page][language].data() + AsciiSymbolCount;
  const auto& follows = LanguageTables[language].follows;
  const KindTable& kinds = PageKinds[page];
  for (std::size_t i = 0; i < held.count; ++i) {
    const std::uint8_t first = held.bytes[i];
    const std::uint16_t* const row =
        counts.pairs.data() + (AsciiSymbolCount + first) * InputSymbolCount + AsciiSymbolCount;
    for (std::size_t j = 0; j < held.count; ++j) {
      const std::uint8_t second = held.bytes[j];
      const std::uint16_t n = row[second];
      // Edges in a row are one edge, as the tables count them.
      if (n != 0 && (kinds[first] & kinds[second] & EdgeKind) == 0) {
        exact += static_cast<std::int64_t>(n) * follows[symbols[first]][symbols[second]];
      }
    }
  }
  for (std::size_t other = 0; other < LanguageCount; ++other) {
    if (other != language && bound[other] >= exact + margin) {
      return true;
    }
  }
  return false;
}

LanguageScores WeighLanguages(const LanguageCounts& counts,
                              const std::array<bool, CodePageCount>& excluded) {
  LanguageScores scores;
  const Weighed weighed = WeighedPages(counts, excluded);
  const PageList& leaders = weighed.leaders;
  // Pairs of ASCII symbols score the same under every page: weighed once, added to each.
  const AsciiWeights ascii = WeighAscii(counts);
  for (std::size_t p = 0; p < leaders.count; ++p) {
    const CodePageId page = leaders.pages[p];
    scores.score[page] = ascii.score;
    scores.letters[page] = ascii.letters;
  }
  // Pairs with a high byte: only the high bytes the sample holds have any.
  const HeldBytes held = HeldBytesOf(counts);
  for (std::size_t i = 0; i < held.count; ++i) {
    WeighBesideAscii(scores, counts, weighed.leaderSet, held.bytes[i]);
  }
  std::array<HighPair, HighPairPiece> pairs{};
  std::size_t pairCount = 0;
  for (std::size_t i = 0; i < held.count; ++i) {
    const std::uint16_t* const row = counts.pairs.data() +
                                     (AsciiSymbolCount + held.bytes[i]) * InputSymbolCount +
                                     AsciiSymbolCount;
    for (std::size_t j = 0; j < held.count; ++j) {
      const std::uint16_t n = row[held.bytes[j]];
      if (n == 0) {
        continue;
      }
      pairs[pairCount++] = {held.bytes[i], held.bytes[j], n};
      if (pairCount == pairs.size()) {
        WeighHighPairs(scores, pairs, leaders);
        pairCount = 0;
      }
    }
  }
  WeighHighPairs(scores, std::span(pairs).first(pairCount), leaders);
  // The pages that read the sample as a leader does score as it does.
  for (std::size_t p = 0; p < weighed.pages.count; ++p) {
    const CodePageId page = weighed.pages.pages[p];
    const CodePageId leader = weighed.leaderOf[page];
    if (leader != page) {
      scores.score[page] = scores.score[leader];
      scores.foreignHighLetters[page] = scores.foreignHighLetters[leader];
      scores.letters[page] = scores.letters[leader];
      scores.highLetters[page] = scores.highLetters[leader];
      scores.signsBesideLetters[page] = scores.signsBesideLetters[leader];
    }
  }
  return scores;
}

}  // namespace korvane::core
