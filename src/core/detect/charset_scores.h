// Scoring of the five 8-bit charsets against one histogram: how many bytes each explains,
// whether it holds a code only it has, and whether it explains every letter code seen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "charset/charset_registry.h"
#include "detect/byte_histogram.h"
#include "detect/letter_ownership.h"

namespace korvane::core {

// Scores and the total are exact up to 2^64-1 and stay at 2^64-1 beyond it.
struct CharsetScore {
  std::uint64_t score = 0;
  bool hasUnique = false;
  bool exclusive = true;
};

struct CharsetScores {
  std::array<CharsetScore, CharsetCount> perCharset{};  // entry 0 (ASCII) is never scored
  std::uint64_t total = 0;
  bool anyUnique = false;
};

CharsetScores ScoreCharsets(const ByteHistogram& histogram, const LetterOwnership& ownership);

// The entries with a score above 0 in the order the report lists them: the highest score first,
// the lower entry on a tie.
struct RankedCharsets {
  std::array<CharsetId, CharsetCount> ids{};
  std::size_t count = 0;
};
RankedCharsets RankCharsets(const CharsetScores& scores);

// score * 100 / total, truncated, exact for every 64-bit score <= total; total must not be 0.
unsigned Percentage(std::uint64_t score, std::uint64_t total);

}  // namespace korvane::core
