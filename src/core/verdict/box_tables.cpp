#include "verdict/box_tables.h"

#include <bit>
#include <cstddef>

#include "verdict/character_class.h"

namespace korvane::core {
namespace {

// The signs of U+2552 to U+256C, in order, as up, down, left and right arms: the lines where a
// single one meets a double one, then the double ones.
constexpr std::array<std::array<std::uint8_t, 4>, 27> MixedArms = {{
    {0, 1, 0, 2},  // ╒
    {0, 2, 0, 1},  // ╓
    {0, 2, 0, 2},  // ╔
    {0, 1, 2, 0},  // ╕
    {0, 2, 1, 0},  // ╖
    {0, 2, 2, 0},  // ╗
    {1, 0, 0, 2},  // ╘
    {2, 0, 0, 1},  // ╙
    {2, 0, 0, 2},  // ╚
    {1, 0, 2, 0},  // ╛
    {2, 0, 1, 0},  // ╜
    {2, 0, 2, 0},  // ╝
    {1, 1, 0, 2},  // ╞
    {2, 2, 0, 1},  // ╟
    {2, 2, 0, 2},  // ╠
    {1, 1, 2, 0},  // ╡
    {2, 2, 1, 0},  // ╢
    {2, 2, 2, 0},  // ╣
    {0, 1, 2, 2},  // ╤
    {0, 2, 1, 1},  // ╥
    {0, 2, 2, 2},  // ╦
    {1, 0, 2, 2},  // ╧
    {2, 0, 1, 1},  // ╨
    {2, 0, 2, 2},  // ╩
    {1, 1, 2, 2},  // ╪
    {2, 2, 1, 1},  // ╫
    {2, 2, 2, 2},  // ╬
}};

constexpr BoxArms Arms(std::uint8_t up, std::uint8_t down, std::uint8_t left, std::uint8_t right) {
  return {up, down, left, right, false};
}

// The pages that draw boxes with the rows 0xB0-0xDF, as the PC's character set did.
constexpr std::array<CodePageId, 10> DosPages = {Cp770, Cp771, Cp772, Cp773, Cp774,
                                                 Cp775, Cp437, Cp850, Cp852, Cp866};

// Whether one sign's arm, on the side facing the other, meets it.
enum class Meeting : std::uint8_t { None, Join, Break };

Meeting Meet(CharacterClass firstClass, std::uint32_t first, CharacterClass secondClass,
             std::uint32_t second) {
  const bool firstBox = firstClass == CharacterClass::BoxDrawing;
  const bool secondBox = secondClass == CharacterClass::BoxDrawing;
  if (!firstBox && !secondBox) {
    return Meeting::None;
  }
  const BoxArms a = firstBox ? ArmsOf(first) : BoxArms{};
  const BoxArms b = secondBox ? ArmsOf(second) : BoxArms{};
  if (firstBox && secondBox) {
    if (a.fill || b.fill) {
      return a.fill && b.fill && first == second ? Meeting::Join : Meeting::None;
    }
    if (a.right != 0 && a.right == b.left) {
      return Meeting::Join;
    }
    return a.right != b.left ? Meeting::Break : Meeting::None;
  }
  // A line that runs into a letter: the letter stands where the table goes on.
  const bool letter = IsLetter(firstBox ? secondClass : firstClass);
  const std::uint8_t arm = firstBox ? a.right : b.left;
  return letter && arm != 0 ? Meeting::Break : Meeting::None;
}

}  // namespace

BoxArms ArmsOf(std::uint32_t character) {
  switch (character) {
    case 0x2500:
      return Arms(0, 0, 1, 1);  // ─
    case 0x2502:
      return Arms(1, 1, 0, 0);  // │
    case 0x250C:
      return Arms(0, 1, 0, 1);  // ┌
    case 0x2510:
      return Arms(0, 1, 1, 0);  // ┐
    case 0x2514:
      return Arms(1, 0, 0, 1);  // └
    case 0x2518:
      return Arms(1, 0, 1, 0);  // ┘
    case 0x251C:
      return Arms(1, 1, 0, 1);  // ├
    case 0x2524:
      return Arms(1, 1, 1, 0);  // ┤
    case 0x252C:
      return Arms(0, 1, 1, 1);  // ┬
    case 0x2534:
      return Arms(1, 0, 1, 1);  // ┴
    case 0x253C:
      return Arms(1, 1, 1, 1);  // ┼
    case 0x2550:
      return Arms(0, 0, 2, 2);  // ═
    case 0x2551:
      return Arms(2, 2, 0, 0);  // ║
    default:
      break;
  }
  if (character >= 0x2552 && character <= 0x256C) {
    const auto& arms = MixedArms[character - 0x2552];
    return Arms(arms[0], arms[1], arms[2], arms[3]);
  }
  if (character >= 0x2580 && character <= 0x259F) {
    return {0, 0, 0, 0, true};  // blocks and shades
  }
  return {};
}

TableReadings ReadTables(const VerdictCounts& counts) {
  TableReadings readings;
  for (std::uint64_t rows = counts.boxPairRows; rows != 0; rows &= rows - 1) {
    const auto first = static_cast<std::size_t>(std::countr_zero(rows));
    const auto& row = counts.boxPairs[first];
    for (std::size_t second = 0; second < BoxRowCount; ++second) {
      const std::uint32_t n = row[second];
      if (n == 0) {
        continue;
      }
      const std::size_t a = BoxRowFirst + first;
      const std::size_t b = BoxRowFirst + second;
      for (std::size_t page = 0; page < CodePageCount; ++page) {
        switch (Meet(ClassTables[page][a], CodePageTables[page][a], ClassTables[page][b],
                     CodePageTables[page][b])) {
          case Meeting::Join:
            readings.joins[page] += n;
            readings.lines[page] +=
                first == second && !ArmsOf(CodePageTables[page][a]).fill ? n : 0;
            break;
          case Meeting::Break:
            readings.breaks[page] += n;
            break;
          case Meeting::None:
            break;
        }
      }
    }
  }
  return readings;
}

PageSet TableBreakers(const VerdictCounts& counts) {
  if (counts.boxPairRows == 0) {
    return 0;
  }
  const TableReadings tables = ReadTables(counts);
  // The page drawing the table best: the most joins, less what breaks.
  const auto net = [&](std::size_t page) {
    return static_cast<std::int64_t>(tables.joins[page]) -
           static_cast<std::int64_t>(tables.breaks[page]);
  };
  std::size_t best = DosPages[0];
  for (const CodePageId page : DosPages) {
    best = net(page) > net(best) ? page : best;
  }
  // Letters of words read as box drawing join by chance and break as often: a table's lines
  // join all along.
  if (tables.joins[best] < MinimumTableJoins || tables.lines[best] < MinimumTableLines ||
      tables.breaks[best] * TableBreakShare > tables.joins[best]) {
    return 0;
  }
  PageSet breakers = 0;
  for (std::size_t page = 0; page < CodePageCount; ++page) {
    // Half the table gone to letters, or lines broken where the best page breaks few: a slip
    // of typing breaks a line once, a page holding letters in a table's place at every corner.
    const bool lettersForLines = 2 * net(page) < net(best);
    const bool broken = tables.breaks[page] >= 4 * (tables.breaks[best] + 1);
    breakers |= lettersForLines || broken ? PageSet{1} << page : 0;
  }
  return breakers;
}

}  // namespace korvane::core
