#include "verdict/verdict_counts.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "codepage/utf8_rules.h"
#include "kernels/high_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace korvane::core {
namespace {

// The tests go from special to general: '5' falls through to Mark, a blank or 0x7F to Separator.
// Edge and BlankDigit depend on position, so the table never gives them.
constexpr std::array<Neighbour, 256> BuildNeighbours() {
  std::array<Neighbour, 256> kinds{};
  for (std::size_t b = 0; b < 256; ++b) {
    kinds[b] = b >= 0x80              ? Neighbour::High
               : b >= 'A' && b <= 'Z' ? Neighbour::Upper
               : b >= 'a' && b <= 'z' ? Neighbour::Lower
               : b > ' ' && b < 0x7F  ? Neighbour::Mark
                                      : Neighbour::Separator;
  }
  return kinds;
}
constexpr std::array<Neighbour, 256> Neighbours = BuildNeighbours();

// Setting 0x20 folds case: 'W' (0x57) becomes 'w' (0x77). A high byte keeps its top bit and
// matches nothing.
constexpr bool IsRareLetter(std::uint8_t b) {
  const auto lower = static_cast<std::uint8_t>(b | 0x20U);
  return lower == 'w' || lower == 'q' || lower == 'x';
}

// s or c, which Lithuanian words never have before z ("sz", "cz": Polish and Hungarian spelling).
constexpr bool IsSOrC(std::uint8_t b) {
  const auto lower = static_cast<std::uint8_t>(b | 0x20U);
  return lower == 's' || lower == 'c';
}
constexpr bool IsZ(std::uint8_t b) {
  return (b | 0x20U) == 'z';
}

// afterSOrC speaks of the byte before b, so it is read first and overwritten last. In "Sz" the S
// sets it and the z counts one rare letter.
void CountAsciiByte(VerdictCounts& counts, std::uint8_t b, bool& afterSOrC) {
  counts.nulBytes += b == 0 ? 1U : 0U;
  counts.controlBytes += IsOddControl(b) ? 1U : 0U;
  counts.rareLetters += IsRareLetter(b) || (afterSOrC && IsZ(b)) ? 1U : 0U;
  afterSOrC = IsSOrC(b);
}

// NUL, odd control bytes and rare letters of one step of HighScanStep bytes.
void CountAsciiBytes(VerdictCounts& counts, const std::uint8_t* step, bool& afterSOrC) {
#if defined(__SSE2__)
  std::uint64_t low = 0;
  std::uint64_t sOrC = 0;
  std::uint64_t z = 0;
  for (std::size_t v = 0; v < HighScanStep / 16; ++v) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 16 * v));
    // Signed compare: high bytes are negative, and drop out through the second mask.
    const __m128i below = _mm_andnot_si128(_mm_cmplt_epi8(chunk, _mm_setzero_si128()),
                                           _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20)));
    const __m128i folded = _mm_or_si128(chunk, _mm_set1_epi8(0x20));
    const __m128i rare = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('w')),
                                                   _mm_cmpeq_epi8(folded, _mm_set1_epi8('q'))),
                                      _mm_cmpeq_epi8(folded, _mm_set1_epi8('x')));
    const __m128i sc = _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('s')),
                                    _mm_cmpeq_epi8(folded, _mm_set1_epi8('c')));
    const auto shift = static_cast<unsigned>(16 * v);
    low |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(below))} << shift;
    sOrC |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(sc))} << shift;
    z |= std::uint64_t{static_cast<std::uint16_t>(
             _mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8('z'))))}
         << shift;
    counts.rareLetters +=
        static_cast<unsigned>(std::popcount(static_cast<unsigned>(_mm_movemask_epi8(rare))));
  }
  counts.rareLetters +=
      static_cast<unsigned>(std::popcount(((sOrC << 1U) | (afterSOrC ? 1U : 0U)) & z));
  afterSOrC = (sOrC >> 63U) != 0;
  if (low == 0) {
    return;
  }
  for (; low != 0; low &= low - 1) {
    const std::uint8_t b = step[std::countr_zero(low)];
    counts.nulBytes += b == 0 ? 1U : 0U;
    counts.controlBytes += IsOddControl(b) ? 1U : 0U;
  }
#elif defined(__wasm_simd128__)
  std::uint64_t low = 0;
  std::uint64_t sOrC = 0;
  std::uint64_t z = 0;
  const auto mask = [](v128_t lanes) {
    return std::uint64_t{static_cast<std::uint16_t>(wasm_i8x16_bitmask(lanes))};
  };
  for (std::size_t v = 0; v < HighScanStep / 16; ++v) {
    const v128_t chunk = wasm_v128_load(step + 16 * v);
    // Signed compare: high bytes are negative, and drop out through the second mask.
    const v128_t below = wasm_v128_andnot(wasm_i8x16_lt(chunk, wasm_i8x16_splat(0x20)),
                                          wasm_i8x16_lt(chunk, wasm_i8x16_splat(0)));
    const v128_t folded = wasm_v128_or(chunk, wasm_i8x16_splat(0x20));
    const v128_t rare = wasm_v128_or(wasm_v128_or(wasm_i8x16_eq(folded, wasm_i8x16_splat('w')),
                                                  wasm_i8x16_eq(folded, wasm_i8x16_splat('q'))),
                                     wasm_i8x16_eq(folded, wasm_i8x16_splat('x')));
    const v128_t sc = wasm_v128_or(wasm_i8x16_eq(folded, wasm_i8x16_splat('s')),
                                   wasm_i8x16_eq(folded, wasm_i8x16_splat('c')));
    const auto shift = static_cast<unsigned>(16 * v);
    low |= mask(below) << shift;
    sOrC |= mask(sc) << shift;
    z |= mask(wasm_i8x16_eq(folded, wasm_i8x16_splat('z'))) << shift;
    counts.rareLetters += static_cast<unsigned>(std::popcount(mask(rare)));
  }
  counts.rareLetters +=
      static_cast<unsigned>(std::popcount(((sOrC << 1U) | (afterSOrC ? 1U : 0U)) & z));
  afterSOrC = (sOrC >> 63U) != 0;
  for (; low != 0; low &= low - 1) {
    const std::uint8_t b = step[std::countr_zero(low)];
    counts.nulBytes += b == 0 ? 1U : 0U;
    counts.controlBytes += IsOddControl(b) ? 1U : 0U;
  }
#else
  for (std::size_t k = 0; k < HighScanStep; ++k) {
    CountAsciiByte(counts, step[k], afterSOrC);
  }
#endif
}

// A lead byte sets how many continuation bytes are due. For E2 82 AC, E2 makes 2 due, 82 is tested
// against the lead and leaves 1, and AC needs only to be a continuation and leaves 0. The sequence
// is counted at its lead, and after a misfit the remaining bytes are skipped.
void StepUtf8(VerdictCounts& counts, std::uint8_t b, bool afterHigh) {
  if (!counts.utf8Valid) {
    return;
  }
  if (counts.utf8Due > 0) {
    const bool fits = afterHigh && (counts.utf8Lead != 0 ? Utf8SecondByteFits(counts.utf8Lead, b)
                                                         : IsUtf8Continuation(b));
    counts.utf8Valid = fits;
    --counts.utf8Due;
    counts.utf8Lead = 0;
    return;
  }
  const unsigned length = Utf8LengthOf(b);
  if (length < 2) {
    counts.utf8Valid = false;
    return;
  }
  counts.utf8Due = static_cast<std::uint8_t>(length - 1);
  counts.utf8Lead = b;
  ++counts.utf8Sequences;
}

void CountContext(VerdictCounts& counts, std::uint8_t b, Neighbour before, Neighbour after) {
  ++counts.contexts[b - 0x80U][ContextIndex(before, after)];
  counts.heldContexts[b - 0x80U] |= std::uint64_t{1} << ContextIndex(before, after);
}

void CountPair(VerdictCounts& counts, std::uint8_t first, std::uint8_t second) {
  for (std::size_t page = 0; page < MemberPageCount; ++page) {
    const auto a = static_cast<std::size_t>(ClassTables[page][first]);
    const auto c = static_cast<std::size_t>(ClassTables[page][second]);
    ++counts.pairs[page][a * CharacterClassCount + c];
  }
  const std::size_t boxFirst = std::size_t{first} - BoxRowFirst;
  const std::size_t boxSecond = std::size_t{second} - BoxRowFirst;
  if (boxFirst < BoxRowCount && boxSecond < BoxRowCount) {
    std::uint32_t& n = counts.boxPairs[boxFirst][boxSecond];
    n += n < std::numeric_limits<std::uint32_t>::max() ? 1U : 0U;
    counts.boxPairRows |= std::uint64_t{1} << boxFirst;
  }
}

// What follows a blank after a high byte.
constexpr Neighbour BeyondBlank(std::uint8_t b) {
  return b >= '0' && b <= '9' ? Neighbour::BlankDigit : Neighbour::Separator;
}

// One slot is enough: only a piece's last byte, or the one before a final blank, can lack its
// right side, never both.
void Defer(VerdictCounts& counts, std::uint8_t b, Neighbour before, bool afterBlank) {
  counts.deferred = true;
  counts.deferredAfterBlank = afterBlank;
  counts.deferredByte = b;
  counts.deferredBefore = before;
}

// One high byte at bytes[i] near an edge of the piece: the byte before it is known (in bytes or
// the last piece), the one after it perhaps not yet.
void CountHighByteNearEdge(VerdictCounts& counts, std::span<const std::uint8_t> bytes,
                           std::size_t i) {
  const std::uint8_t b = bytes[i];
  const bool hasBefore = i > 0 || counts.anyByte;
  const std::uint8_t before = i > 0 ? bytes[i - 1] : counts.lastByte;
  const bool afterHigh = hasBefore && before >= 0x80;
  // ASCII between a lead byte and its continuation is caught here: the continuation does not
  // follow a high byte.
  if (counts.utf8Due > 0 && !afterHigh) {
    counts.utf8Valid = false;
  }
  StepUtf8(counts, b, afterHigh);
  if (afterHigh) {
    CountPair(counts, before, b);
  }
  Neighbour left = hasBefore ? Neighbours[before] : Neighbour::Edge;
  if (before == ' ' && hasBefore && (i >= 2 || counts.size + i >= 2)) {
    left = BeyondBlank(i >= 2 ? bytes[i - 2] : i == 1 ? counts.lastByte : counts.byteBeforeLast);
  }
  if (i + 1 >= bytes.size()) {
    Defer(counts, b, left, false);
  } else if (bytes[i + 1] != ' ') {
    CountContext(counts, b, left, Neighbours[bytes[i + 1]]);
  } else if (i + 2 < bytes.size()) {
    CountContext(counts, b, left, BeyondBlank(bytes[i + 2]));
  } else {
    Defer(counts, b, left, true);
  }
}

// One high byte at bytes[i], two bytes or more from either edge of the piece as most are.
inline void CountHighByte(VerdictCounts& counts, std::span<const std::uint8_t> bytes,
                          std::size_t i) {
  if (i < 2 || i + 2 >= bytes.size()) {
    CountHighByteNearEdge(counts, bytes, i);
    return;
  }
  const std::uint8_t b = bytes[i];
  const std::uint8_t before = bytes[i - 1];
  const bool afterHigh = before >= 0x80;
  if (counts.utf8Valid) {
    // ASCII between a lead byte and its continuation is caught here: the continuation does not
    // follow a high byte.
    if (counts.utf8Due > 0 && !afterHigh) {
      counts.utf8Valid = false;
    }
    StepUtf8(counts, b, afterHigh);
  }
  if (afterHigh) {
    CountPair(counts, before, b);
  }
  // Without branches: a blank (a Separator, 0) with a digit beyond it is a BlankDigit.
  const auto blankDigit = [](std::uint8_t near, std::uint8_t far) {
    return (near == ' ' && far >= '0' && far <= '9' ? 1U : 0U) *
           static_cast<unsigned>(Neighbour::BlankDigit);
  };
  const unsigned left =
      static_cast<unsigned>(Neighbours[before]) + blankDigit(before, bytes[i - 2]);
  const unsigned right =
      static_cast<unsigned>(Neighbours[bytes[i + 1]]) + blankDigit(bytes[i + 1], bytes[i + 2]);
  ++counts.contexts[b - 0x80U][left * NeighbourCount + right];
  counts.heldContexts[b - 0x80U] |= std::uint64_t{1} << (left * NeighbourCount + right);
}

// The high bytes whose contexts hold a count (bit b - 0x80).
std::array<std::uint64_t, 2> CountedHighBytes(const VerdictCounts& counts) {
  std::array<std::uint64_t, 2> held{};
  for (std::size_t b = 0; b < 128; ++b) {
    held[b >> 6U] |= (counts.heldContexts[b] != 0 ? std::uint64_t{1} : 0U) << (b & 63U);
  }
  return held;
}

// The piece's bytes past the start into the end sample: the last EndSampleLimit of them, the
// older ones moved down. An input the start holds whole keeps none.
void KeepEnd(VerdictCounts& counts, std::span<const std::uint8_t> bytes) {
  const std::size_t inStart = counts.size < MojibakeSampleLimit
                                  ? MojibakeSampleLimit - static_cast<std::size_t>(counts.size)
                                  : 0;
  if (bytes.size() <= inStart) {
    return;
  }
  bytes = bytes.subspan(inStart);
  auto& end = counts.end;
  if (bytes.size() >= end.size()) {
    std::copy(bytes.end() - static_cast<long>(end.size()), bytes.end(), end.begin());
    counts.endSize = end.size();
    return;
  }
  const std::size_t kept = std::min(counts.endSize, end.size() - bytes.size());
  std::copy(end.begin() + static_cast<long>(counts.endSize - kept),
            end.begin() + static_cast<long>(counts.endSize), end.begin());
  std::copy(bytes.begin(), bytes.end(), end.begin() + static_cast<long>(kept));
  counts.endSize = kept + bytes.size();
}

}  // namespace

void FeedVerdict(VerdictCounts& counts, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    return;
  }
  FeedLanguage(counts.language, bytes);
  const std::size_t room = counts.start.size() - counts.startSize;
  const std::size_t kept = bytes.size() < room ? bytes.size() : room;
  std::copy_n(bytes.begin(), kept, counts.start.begin() + static_cast<long>(counts.startSize));
  counts.startSize += kept;
  if (counts.deferred) {
    const std::uint8_t b = counts.deferredByte;
    if (counts.deferredAfterBlank) {
      CountContext(counts, b, counts.deferredBefore, BeyondBlank(bytes[0]));
      counts.deferred = false;
    } else if (bytes[0] != ' ') {
      CountContext(counts, b, counts.deferredBefore, Neighbours[bytes[0]]);
      counts.deferred = false;
    } else if (bytes.size() > 1) {
      CountContext(counts, b, counts.deferredBefore, BeyondBlank(bytes[1]));
      counts.deferred = false;
    } else {
      counts.deferredAfterBlank = true;  // still waiting: the piece was the blank alone
    }
  }
  // A lead byte still waiting when ASCII comes: the sequence is cut short.
  if (counts.utf8Due > 0 && bytes[0] < 0x80) {
    counts.utf8Valid = false;
  }
  bool afterSOrC = counts.anyByte && IsSOrC(counts.lastByte);
  std::size_t start = 0;
  for (; start + HighScanStep <= bytes.size(); start += HighScanStep) {
    const std::uint8_t* const step = bytes.data() + start;
    CountAsciiBytes(counts, step, afterSOrC);
    for (std::uint64_t mask = HighMask(step); mask != 0; mask &= mask - 1) {
      CountHighByte(counts, bytes, start + static_cast<std::size_t>(std::countr_zero(mask)));
    }
  }
  for (std::size_t i = start; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    CountAsciiByte(counts, b, afterSOrC);
    if (b >= 0x80) {
      CountHighByte(counts, bytes, i);
    }
  }
  counts.byteBeforeLast = bytes.size() >= 2 ? bytes[bytes.size() - 2] : counts.lastByte;
  KeepEnd(counts, bytes);
  counts.size += bytes.size();
  counts.anyByte = true;
  counts.lastByte = bytes.back();
}

// Whole multi-byte characters a cut one must follow to be read as UTF-8 cut short: one or two
// may be a code page's letters by chance, as short Latvian in CP775 and Russian in CP866 show.
constexpr std::uint64_t MinimumWholeBeforeCut = 3;

void FinishVerdictCounts(VerdictCounts& counts) {
  if (counts.deferred) {
    CountContext(counts, counts.deferredByte, counts.deferredBefore,
                 counts.deferredAfterBlank ? Neighbour::Separator : Neighbour::Edge);
    counts.deferred = false;
  }
  if (counts.utf8Due > 0) {
    // The cut character is left out; alone it tells nothing of UTF-8.
    --counts.utf8Sequences;
    counts.utf8Cut = counts.utf8Valid && counts.utf8Sequences >= MinimumWholeBeforeCut;
    counts.utf8Valid = counts.utf8Cut;
    counts.utf8Due = 0;
  }
  counts.highBytes = CountedHighBytes(counts);
}

void ResetVerdictCounts(VerdictCounts& counts) {
  // What feeding wrote, finished or not.
  counts.highBytes = CountedHighBytes(counts);
  for (std::size_t b = 0; b < 128; ++b) {
    if (counts.heldContexts[b] != 0) {
      counts.contexts[b].fill(0);
      counts.heldContexts[b] = 0;
    }
  }
  for (CodePageId page = 0; page < MemberPageCount; ++page) {
    for (unsigned rows = PairRowsOf(counts, page); rows != 0; rows &= rows - 1) {
      std::fill_n(counts.pairs[page].begin() +
                      static_cast<std::ptrdiff_t>(static_cast<std::size_t>(std::countr_zero(rows)) *
                                                  CharacterClassCount),
                  CharacterClassCount, std::uint64_t{0});
    }
  }
  for (std::uint64_t rows = counts.boxPairRows; rows != 0; rows &= rows - 1) {
    counts.boxPairs[static_cast<std::size_t>(std::countr_zero(rows))].fill(0);
  }
  counts.boxPairRows = 0;
  // Language pairs start with an ASCII symbol or a high byte of the sample.
  LanguageCounts& language = counts.language;
  std::fill_n(language.pairs.begin(), AsciiSymbolCount * InputSymbolCount, std::uint16_t{0});
  for (std::size_t b = 0; b < 128; ++b) {
    if (((language.highBytes[b >> 6U] >> (b & 63U)) & 1U) != 0) {
      std::fill_n(language.pairs.begin() +
                      static_cast<std::ptrdiff_t>((AsciiSymbolCount + b) * InputSymbolCount),
                  InputSymbolCount, std::uint16_t{0});
    }
  }
  std::fill_n(counts.start.begin(), counts.startSize, std::uint8_t{0});
  counts.startSize = 0;
  std::fill_n(counts.end.begin(), counts.endSize, std::uint8_t{0});
  counts.endSize = 0;
  counts.highBytes = {};
  counts.size = 0;
  counts.nulBytes = 0;
  counts.controlBytes = 0;
  counts.rareLetters = 0;
  counts.utf8Sequences = 0;
  counts.utf8Due = 0;
  counts.utf8Lead = 0;
  counts.utf8Valid = true;
  counts.utf8Cut = false;
  counts.anyByte = false;
  counts.lastByte = 0;
  counts.byteBeforeLast = 0;
  counts.deferred = false;
  counts.deferredAfterBlank = false;
  counts.deferredByte = 0;
  counts.deferredBefore = Neighbour::Edge;
  language.highBytes = {};
  language.sampled = 0;
  language.previous = 0;
}

}  // namespace korvane::core
