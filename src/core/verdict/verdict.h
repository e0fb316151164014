// The verdict on an input: ASCII, UTF-8, one member code page with a confidence and the runner-up,
// unclear, no letters, or binary, decided from the counts the input left.
#pragma once

#include <cstdint>

#include "detect/byte_histogram.h"
#include "verdict/verdict_counts.h"

namespace korvane::core {

enum class VerdictKind : std::uint8_t { Ascii, Utf8, CodePage, Unclear, NoLetters, Binary };

inline constexpr int NoCodePage = -1;

struct Verdict {
  VerdictKind kind = VerdictKind::Ascii;
  int page = NoCodePage;
  unsigned confidence = 0;
  int runnerUp = NoCodePage;  // for Unclear, the most likely page
  unsigned runnerUpConfidence = 0;
};

// The counts must be finished (FinishVerdictCounts).
Verdict DecideVerdict(const VerdictCounts& counts);

// The high bytes of the counts as the classic report's histogram.
ByteHistogram HistogramOf(const VerdictCounts& counts);

}  // namespace korvane::core
