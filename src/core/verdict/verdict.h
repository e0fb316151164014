// The verdict on an input: ASCII, UTF-8, one code page with its language, a confidence and the
// runner-up, unclear, too short, too few letters in a long input, no letters, binary, or a wrong
// reading of other bytes saved as UTF-8 (mojibake), decided from the counts the input left.
#pragma once

#include <array>
#include <cstdint>

#include "detect/byte_histogram.h"
#include "document/declaration.h"
#include "verdict/mojibake.h"
#include "verdict/verdict_counts.h"

namespace korvane::core {

enum class VerdictKind : std::uint8_t {
  Ascii,
  Utf8,
  CodePage,
  Unclear,
  NoLetters,
  Binary,
  TooShort,
  Mojibake,
  TooFewLetters,  // a long input with one or two letters above 0x7F, none of them telling
};

inline constexpr int NoCodePage = -1;
inline constexpr int NoLanguage = -1;

struct Verdict {
  VerdictKind kind = VerdictKind::Ascii;
  int page = NoCodePage;
  unsigned confidence = 0;
  int runnerUp = NoCodePage;  // for the undecided kinds, a plausible page
  unsigned runnerUpConfidence = 0;
  int rival = NoCodePage;     // for the undecided kinds, a page reading it otherwise
  int language = NoLanguage;  // a LanguageId: what the text reads as, where that was weighed
  std::uint64_t letters = 0;  // letters of high bytes in the reading weighed
  MojibakeChain chain;        // for Mojibake, the readings the text went through
  bool utf8Cut = false;       // for Utf8 and Mojibake, the input ends inside a character
  // What the input says of its own charset (DecideDocument fills these), whether the verdict
  // reads it as declared, and the label as written (cut to fit).
  DocumentFacts document;
  bool declarationFollowed = false;
  std::array<char, 32> declaredLabel{};
};

// Whether the words of the input's start are judged where the letter counts leave the verdict
// open; the tests of the counts' own thresholds turn it off.
enum class WordJudgement : std::uint8_t { On, Off };

// The counts must be finished (FinishVerdictCounts).
Verdict DecideVerdict(const VerdictCounts& counts, WordJudgement words = WordJudgement::On);

// The high bytes of the counts as the classic report's histogram.
ByteHistogram HistogramOf(const VerdictCounts& counts);

}  // namespace korvane::core
