// Tables drawn with the DOS pages' box-drawing signs, followed along their lines: under each page,
// two adjacent signs join where the arm of one meets the arm of the other in the same style
// ("═╦", "─┐"), and break where an arm runs into a letter or into a sign without one ("š═══Ė",
// "═┐" read as "═╕"). The DOS pages draw their tables alike where they share the signs and apart
// where one holds letters in their place (CP775's "ąčęėįšųūž" on CP437's "╨╤╥╙╘╒╓╫╪"); the
// Windows, ISO and Russian pages read a table as runs of letters ("ЙНННН»"), which no reader
// takes for text.
#pragma once

#include <array>
#include <cstdint>

#include "codepage/code_pages.h"
#include "verdict/page_readings.h"
#include "verdict/verdict_counts.h"

namespace korvane::core {

// The arms of a box-drawing sign, 0 none, 1 a single line, 2 a double one; a block or a shade is
// a fill, which joins the same fill beside it.
struct BoxArms {
  std::uint8_t up = 0;
  std::uint8_t down = 0;
  std::uint8_t left = 0;
  std::uint8_t right = 0;
  bool fill = false;
};

BoxArms ArmsOf(std::uint32_t character);

struct TableReadings {
  std::array<std::uint64_t, CodePageCount> joins{};
  std::array<std::uint64_t, CodePageCount> breaks{};
  // Of the joins, a line's sign beside itself ("══", "──"): how a table's rules are drawn, where
  // letters of words seldom come twice.
  std::array<std::uint64_t, CodePageCount> lines{};
};

// How every page reads the adjacent bytes of the box rows the input holds.
TableReadings ReadTables(const VerdictCounts& counts);

// A table needs this many joins under the DOS page drawing it best, this many of them along a
// line, and at most one break for TableBreakShare joins there.
inline constexpr std::uint64_t MinimumTableJoins = 6;
inline constexpr std::uint64_t MinimumTableLines = 4;
inline constexpr std::uint64_t TableBreakShare = 10;

// The pages that turn the table some page draws into letters, or into lines that do not meet: the
// input is no text in them. Empty when no DOS page draws a table.
PageSet TableBreakers(const VerdictCounts& counts);

}  // namespace korvane::core
