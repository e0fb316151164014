// Where two pages' readings of the same bytes first differ: the word around it, as a byte range,
// for showing an unclear verdict's competing readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codepage/code_pages.h"

namespace korvane::core {

inline constexpr std::size_t DifferenceWindow = 4096;
inline constexpr std::size_t DifferenceWordLimit = 40;

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;  // equal to start when the readings do not differ
};

ByteRange FirstDifference(std::span<const std::uint8_t> bytes, CodePageId first, CodePageId second);

}  // namespace korvane::core
