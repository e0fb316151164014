// What the verdict counts while an input streams past, in a fixed-size state: each high byte with
// the kinds of its two neighbours, adjacent high bytes as character classes under every member
// code page, NUL and control bytes, and a UTF-8 validator. Fed in pieces of any size, it ends in
// the same state as for the whole input at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/codepage/code_pages.h"
#include "core/verdict/character_class.h"

namespace vrk {

// What stands next to a high byte: a blank, digit, ASCII punctuation or the edge of the input;
// an ASCII capital; an ASCII small letter; another high byte.
enum class Neighbour : std::uint8_t { Separator = 0, Upper = 1, Lower = 2, High = 3 };
inline constexpr std::size_t NeighbourCount = 4;
inline constexpr std::size_t ContextCount = NeighbourCount * NeighbourCount;

constexpr std::size_t ContextIndex(Neighbour before, Neighbour after) {
  return static_cast<std::size_t>(before) * NeighbourCount + static_cast<std::size_t>(after);
}

using ClassPairCounts = std::array<std::uint64_t, CharacterClassCount * CharacterClassCount>;

struct VerdictCounts {
  // [byte - 0x80][ContextIndex(before, after)]
  std::array<std::array<std::uint64_t, ContextCount>, 128> contexts{};
  // [page][first class * CharacterClassCount + second class] for two adjacent high bytes.
  std::array<ClassPairCounts, CodePageCount> pairs{};
  std::uint64_t size = 0;
  std::uint64_t nulBytes = 0;
  std::uint64_t controlBytes = 0;  // below 0x20 other than tab, line and page ends, EOF, ESC
  std::uint64_t rareLetters = 0;   // w, q, x, "sz" and "cz" in either case: Lithuanian lacks them
  // The UTF-8 validator: continuation bytes still due, the lead byte when the next is the second.
  std::uint64_t utf8Sequences = 0;
  std::uint8_t utf8Due = 0;
  std::uint8_t utf8Lead = 0;
  bool utf8Valid = true;
  // The edge between pieces: the last byte seen, and a high byte whose right neighbour is not
  // known yet, with its left neighbour.
  bool anyByte = false;
  std::uint8_t lastByte = 0;
  bool deferred = false;
  Neighbour deferredBefore = Neighbour::Separator;
};

void FeedVerdict(VerdictCounts& counts, std::span<const std::uint8_t> bytes);
// Completes the counts at the end of the input; feeding after it starts nothing new.
void FinishVerdictCounts(VerdictCounts& counts);

}  // namespace vrk
