// What the verdict counts while an input streams past, in a fixed-size state: each high byte with
// the kinds of its two neighbours, adjacent high bytes as character classes under every member
// code page, NUL and control bytes, and a UTF-8 validator. Fed in pieces of any size, it ends in
// the same state as for the whole input at once.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codepage/code_pages.h"
#include "language/language.h"
#include "verdict/character_class.h"
#include "verdict/mojibake.h"

namespace korvane::core {

// How many of an input's last bytes (past the start the mojibake search reads) the verdict keeps
// for the words there.
inline constexpr std::size_t EndSampleLimit = 1024;

// The rows the DOS pages draw boxes with: adjacent bytes both in them are counted as pairs, so that
// a table's lines can be followed under each page (verdict/box_tables.h).
inline constexpr std::size_t BoxRowFirst = 0xB0;
inline constexpr std::size_t BoxRowCount = 48;

// What stands next to a high byte: a blank, line end or control byte; an ASCII capital; an ASCII
// small letter; another high byte; a digit or ASCII punctuation; the edge of the input; a blank
// with a digit beyond it (as formulas set numbers: "5 ≤ x ≤ 9").
enum class Neighbour : std::uint8_t {
  Separator = 0,
  Upper = 1,
  Lower = 2,
  High = 3,
  Mark = 4,
  Edge = 5,
  BlankDigit = 6
};
inline constexpr std::size_t NeighbourCount = 7;
inline constexpr std::size_t ContextCount = NeighbourCount * NeighbourCount;

// Where only words matter, a digit, a punctuation mark or the edge separates them as a blank does.
constexpr Neighbour WordSide(Neighbour n) {
  return n == Neighbour::Mark || n == Neighbour::Edge || n == Neighbour::BlankDigit
             ? Neighbour::Separator
             : n;
}

constexpr std::size_t ContextIndex(Neighbour before, Neighbour after) {
  return static_cast<std::size_t>(before) * NeighbourCount + static_cast<std::size_t>(after);
}

static_assert(CharacterClassCount <= 32, "a row of pairs per bit of a set");
using ClassPairCounts = std::array<std::uint64_t, CharacterClassCount * CharacterClassCount>;

struct VerdictCounts {
  // [byte - 0x80][ContextIndex(before, after)]
  std::array<std::array<std::uint64_t, ContextCount>, 128> contexts{};
  // Which rows of contexts hold any count (bit b - 0x80), once finished: a short input leaves
  // most empty.
  std::array<std::uint64_t, 2> highBytes{};
  // For each row, which contexts hold any count (bit ContextIndex): most of a row stays empty.
  std::array<std::uint64_t, 128> heldContexts{};
  // [page][first class * CharacterClassCount + second class] for two adjacent high bytes.
  std::array<ClassPairCounts, MemberPageCount> pairs{};
  // [first - BoxRowFirst][second - BoxRowFirst] for two adjacent bytes of the box rows, and which
  // rows hold any count (bit first - BoxRowFirst).
  std::array<std::array<std::uint32_t, BoxRowCount>, BoxRowCount> boxPairs{};
  std::uint64_t boxPairRows = 0;
  std::uint64_t size = 0;
  std::uint64_t nulBytes = 0;
  std::uint64_t controlBytes = 0;  // below 0x20 other than tab, line and page ends, EOF, ESC
  std::uint64_t rareLetters = 0;   // w, q, x, "sz" and "cz" in either case: Lithuanian lacks them
  // The UTF-8 validator: continuation bytes still due, the lead byte when the next is the second.
  std::uint64_t utf8Sequences = 0;
  std::uint8_t utf8Due = 0;
  std::uint8_t utf8Lead = 0;
  bool utf8Valid = true;
  // Once finished: valid UTF-8 up to a character cut at the input's end (as a copy cut short
  // leaves it), after at least three whole multi-byte characters.
  bool utf8Cut = false;
  // The edge between pieces: the last byte seen, and a high byte whose right neighbour is not
  // known yet (or, after a blank, what follows the blank), with its left neighbour.
  bool anyByte = false;
  std::uint8_t lastByte = 0;
  std::uint8_t byteBeforeLast = 0;
  bool deferred = false;
  bool deferredAfterBlank = false;
  std::uint8_t deferredByte = 0;
  Neighbour deferredBefore = Neighbour::Edge;
  // The pairs of letters and edges of the input's start, for telling its language.
  LanguageCounts language;
  // The input's first bytes, where valid UTF-8 is searched for a wrong reading.
  std::array<std::uint8_t, MojibakeSampleLimit> start{};
  std::size_t startSize = 0;
  // The last bytes of the input past its start, where a name signed under a long letter stands.
  std::array<std::uint8_t, EndSampleLimit> end{};
  std::size_t endSize = 0;

  bool operator==(const VerdictCounts&) const = default;
};

// A control byte text does not hold: below 0x20 other than tab, line and page ends, EOF, ESC.
constexpr bool IsOddControl(std::uint8_t b) {
  return b != 0 && b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A &&
         b != 0x1B;
}

// Whether the input holds the high byte 0x80 + b.
constexpr bool HoldsHighByte(const VerdictCounts& counts, std::size_t b) {
  return ((counts.highBytes[b >> 6U] >> (b & 63U)) & 1U) != 0;
}

// The rows of a page's pairs (bit: the first class) that may hold a count: the classes of the
// high bytes the input holds.
constexpr unsigned PairRowsOf(const VerdictCounts& counts, CodePageId page) {
  unsigned rows = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::uint64_t bits = counts.highBytes[half]; bits != 0; bits &= bits - 1) {
      const std::size_t b = 64 * half + static_cast<std::size_t>(std::countr_zero(bits));
      rows |= 1U << static_cast<unsigned>(ClassTables[page][b + 0x80]);
    }
  }
  return rows;
}

void FeedVerdict(VerdictCounts& counts, std::span<const std::uint8_t> bytes);
// Returns the counts to their empty state (VerdictCounts{}), clearing only what feeding wrote:
// for a short input, a small part of the state.
void ResetVerdictCounts(VerdictCounts& counts);
// Completes the counts at the end of the input; feeding after it starts nothing new.
void FinishVerdictCounts(VerdictCounts& counts);

}  // namespace korvane::core
