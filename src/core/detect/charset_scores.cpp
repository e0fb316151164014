#include "detect/charset_scores.h"

#include <cstdint>
#include <utility>

namespace korvane::core {
namespace {

// x * m as a 128-bit (high, low) pair, for a small multiplier m.
std::pair<std::uint64_t, std::uint64_t> MultiplySmall(std::uint64_t x, std::uint64_t m) {
  const std::uint64_t lowPart = (x & 0xFFFFFFFFU) * m;
  const std::uint64_t middle = (x >> 32U) * m + (lowPart >> 32U);
  return {middle >> 32U, (middle << 32U) | (lowPart & 0xFFFFFFFFU)};
}

// Sums beyond 2^64-1 stay there: no input a 64-bit counter can count gets there, and a wrapped
// sum would hide a charset or rank it wrongly.
std::uint64_t SaturatingAdd(std::uint64_t x, std::uint64_t y) {
  return x > UINT64_MAX - y ? UINT64_MAX : x + y;
}

}  // namespace

unsigned Percentage(std::uint64_t score, std::uint64_t total) {
  // The largest p with p * total <= score * 100; products are compared at full width.
  const auto limit = MultiplySmall(score, 100);
  unsigned p = 100;
  while (p > 0 && MultiplySmall(total, p) > limit) {
    --p;
  }
  return p;
}

CharsetScores ScoreCharsets(const ByteHistogram& histogram, const LetterOwnership& ownership) {
  CharsetScores scores;
  for (std::size_t id = FirstEightBitCharset; id < CharsetCount; ++id) {
    CharsetScore& charset = scores.perCharset[id];
    for (const std::uint8_t code : CharsetRegistry[id].letterRow) {
      const std::uint64_t count = histogram.counts[code];
      if (count > 0) {
        charset.hasUnique = charset.hasUnique || ownership.owner[id][code] == Owner::Unique;
        charset.score = SaturatingAdd(charset.score, count);
      }
    }
    scores.total = SaturatingAdd(scores.total, charset.score);
    scores.anyUnique = scores.anyUnique || charset.hasUnique;
  }
  for (std::size_t b = 0; b < 256; ++b) {
    if (!ownership.isLetter[b] || histogram.counts[b] == 0) {
      continue;
    }
    for (std::size_t id = FirstEightBitCharset; id < CharsetCount; ++id) {
      if (ownership.owner[id][b] == Owner::None) {
        scores.perCharset[id].exclusive = false;
      }
    }
  }
  return scores;
}

RankedCharsets RankCharsets(const CharsetScores& scores) {
  RankedCharsets ranked;
  std::array<bool, CharsetCount> listed{};
  for (;;) {
    std::uint64_t best = 0;
    CharsetId chosen = 0;
    for (CharsetId id = FirstEightBitCharset; id < CharsetCount; ++id) {
      if (!listed[id] && scores.perCharset[id].score > best) {
        best = scores.perCharset[id].score;
        chosen = id;
      }
    }
    if (best == 0) {
      return ranked;
    }
    listed[chosen] = true;
    ranked.ids[ranked.count++] = chosen;
  }
}

}  // namespace korvane::core
