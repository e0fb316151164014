// Which member of a registry entry the bytes are in: the members agree on the 18 letter codes and
// differ elsewhere, so only the bytes where they differ are weighed, each by how plausible its
// character is as text in its place (quotes clinging to words, math signs between blanks and
// digits, letters where a word allows them, Cyrillic in Cyrillic runs).
#pragma once

#include <array>
#include <cstdint>

#include "codepage/code_pages.h"
#include "verdict/character_class.h"
#include "verdict/verdict_counts.h"

namespace korvane::core {

// Under each page, the high bytes (less 0x80) where some other member of its entry has another
// character.
using HighByteSet = std::array<bool, 128>;

constexpr std::array<HighByteSet, MemberPageCount> BuildDifferingBytes() {
  std::array<HighByteSet, MemberPageCount> sets{};
  for (std::size_t page = 0; page < MemberPageCount; ++page) {
    for (std::size_t other = 0; other < MemberPageCount; ++other) {
      if (CodePages[other].entry != CodePages[page].entry) {
        continue;
      }
      for (std::size_t b = 0; b < 128; ++b) {
        if (CodePageTables[page][b + 0x80] != CodePageTables[other][b + 0x80]) {
          sets[page][b] = true;
        }
      }
    }
  }
  return sets;
}

inline constexpr std::array<HighByteSet, MemberPageCount> DifferingBytes = BuildDifferingBytes();

// How plausible one character is as text between the given neighbours, in the weight units of
// the verdict (quarters); what every member reads alike counts nothing.
int MemberWeight(std::uint32_t character, CharacterClass c, Neighbour before, Neighbour after);

struct MemberChoice {
  CodePageId page;
  // Another member as plausible that reads some byte present as another letter, or -1.
  int tiedWith;
};

// The member of page's entry the bytes are most plausible text in, among those not excluded (a
// byte present undefined); the first of preference on a tie, so the common member when nothing
// the members differ on is present.
MemberChoice ChooseMember(const VerdictCounts& counts, CodePageId page,
                          const std::array<bool, MemberPageCount>& excluded,
                          const std::array<CodePageId, MemberPageCount>& preference);

}  // namespace korvane::core
