#include "verdict/verdict.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "verdict/member_choice.h"
#include "verdict/plausibility.h"

namespace korvane::core {
namespace {

// On equal evidence the common member goes first: 775 before 772 and 774, 771 before 773,
// ISO-8859-13 before Windows-1257 (which wins only through bytes 0x80-0x9F).
constexpr std::array<CodePageId, MemberPageCount> Preference = {
    Cp775, Cp771, Iso8859_13, Windows1257, Cp770, Iso8859_4, Cp772, Cp774, Cp773};

// A code page verdict needs this many Lithuanian letters in place, at most this share of
// counter-evidence per letter, and this much of the confidence.
constexpr double MinimumLetters = 3;
// What each w, q or x adds to the counter-evidence.
constexpr double RareLetterDoubt = 0.5;
constexpr double MaximumDoubtPerLetter = 0.25;
constexpr unsigned MinimumConfidence = 80;
// How fast confidence grows with the lead over the runner-up, in weight units.
constexpr double Temperature = 1.0;

struct Evidence {
  bool excluded = false;
  double score = 0;    // weight units
  double letters = 0;  // Lithuanian letters counted in favour
  double doubt = 0;    // weight units against
};

// Rows of bytes the input does not hold are skipped whole: a short input leaves most of them empty,
// and walking them would cost more than the rest of the verdict.
Evidence Weigh(const VerdictCounts& counts, const ByteHistogram& histogram, CodePageId page) {
  Evidence evidence;
  for (std::size_t b = 0; b < 128; ++b) {
    if (histogram.counts[b + 0x80] == 0) {
      continue;
    }
    const CharacterClass c = ClassTables[page][b + 0x80];
    for (std::size_t context = 0; context < ContextCount; ++context) {
      const std::uint64_t n = counts.contexts[b][context];
      if (n == 0) {
        continue;
      }
      if (c == CharacterClass::Undefined) {
        evidence.excluded = true;
        return evidence;
      }
      const int weight =
          CharacterWeight(c, LetterTables[page][b + 0x80],
                          WordSide(static_cast<Neighbour>(context / NeighbourCount)),
                          WordSide(static_cast<Neighbour>(context % NeighbourCount)));
      const auto count = static_cast<double>(n);
      evidence.score += weight * count;
      if (weight > 0 &&
          (c == CharacterClass::LithuanianUpper || c == CharacterClass::LithuanianLower)) {
        evidence.letters += count;
      }
      evidence.doubt += weight < 0 ? -weight * count : 0;
    }
  }
  for (std::size_t first = 0; first < CharacterClassCount; ++first) {
    for (std::size_t second = 0; second < CharacterClassCount; ++second) {
      const std::uint64_t n = counts.pairs[page][first * CharacterClassCount + second];
      const int weight =
          PairWeight(static_cast<CharacterClass>(first), static_cast<CharacterClass>(second));
      if (n == 0 || weight == 0) {
        continue;
      }
      evidence.score += weight * static_cast<double>(n);
      evidence.doubt += -weight * static_cast<double>(n);
    }
  }
  evidence.score /= WeightUnit;
  evidence.doubt /= WeightUnit;
  return evidence;
}

// Whether two pages turn every high byte present into the same character.
bool SameText(const ByteHistogram& histogram, CodePageId a, CodePageId b) {
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    if (histogram.counts[byte] > 0 && CodePageTables[a][byte] != CodePageTables[b][byte]) {
      return false;
    }
  }
  return true;
}

bool LooksBinary(const VerdictCounts& counts) {
  return counts.nulBytes > 0 ||
         (counts.controlBytes >= 4 && counts.controlBytes * 50 > counts.size);
}

}  // namespace

ByteHistogram HistogramOf(const VerdictCounts& counts) {
  ByteHistogram histogram;
  for (std::size_t b = 0; b < 128; ++b) {
    for (const std::uint64_t n : counts.contexts[b]) {
      histogram.counts[b + 0x80] += n;
    }
  }
  return histogram;
}

Verdict DecideVerdict(const VerdictCounts& counts) {
  Verdict verdict;
  if (LooksBinary(counts)) {
    verdict.kind = VerdictKind::Binary;
    return verdict;
  }
  const ByteHistogram histogram = HistogramOf(counts);
  if (std::all_of(histogram.counts.begin(), histogram.counts.end(),
                  [](std::uint64_t n) { return n == 0; })) {
    verdict.kind = VerdictKind::Ascii;
    verdict.confidence = 100;
    return verdict;
  }
  if (counts.utf8Valid && counts.utf8Sequences > 0) {
    verdict.kind = VerdictKind::Utf8;
    verdict.confidence = 100;
    return verdict;
  }
  bool anyLetterCode = false;
  for (std::size_t id = FirstEightBitCharset; id < CharsetCount; ++id) {
    for (const std::uint8_t code : CharsetRegistry[id].letterRow) {
      anyLetterCode = anyLetterCode || histogram.counts[code] > 0;
    }
  }
  if (!anyLetterCode) {
    verdict.kind = VerdictKind::NoLetters;
    return verdict;
  }

  std::array<Evidence, MemberPageCount> evidence{};
  for (CodePageId page = 0; page < MemberPageCount; ++page) {
    evidence[page] = Weigh(counts, histogram, page);
  }
  std::array<CodePageId, MemberPageCount> ranked = Preference;
  std::stable_sort(ranked.begin(), ranked.end(), [&](CodePageId a, CodePageId b) {
    if (evidence[a].excluded != evidence[b].excluded) {
      return !evidence[a].excluded;
    }
    return evidence[a].score > evidence[b].score;
  });
  // Each entry competes once, through its best page, and so does each distinct reading of the
  // bytes; which member of the winning entry the bytes are in is decided after.
  std::array<CodePageId, MemberPageCount> readings{};
  std::size_t readingCount = 0;
  for (const CodePageId page : ranked) {
    if (evidence[page].excluded) {
      break;
    }
    const bool seen =
        std::any_of(readings.begin(), readings.begin() + readingCount, [&](CodePageId r) {
          return CodePages[r].entry == CodePages[page].entry || SameText(histogram, r, page);
        });
    if (!seen) {
      readings[readingCount++] = page;
    }
  }
  if (readingCount == 0) {
    verdict.kind = VerdictKind::Unclear;
    return verdict;
  }
  const Evidence& best = evidence[readings[0]];
  double sum = 0;
  for (std::size_t r = 0; r < readingCount; ++r) {
    sum += std::exp((evidence[readings[r]].score - best.score) / Temperature);
  }
  const auto share = [&](CodePageId page) {
    return static_cast<unsigned>(
        std::floor(100.0 * std::exp((evidence[page].score - best.score) / Temperature) / sum));
  };
  const unsigned confidence = share(readings[0]);
  const double doubt = best.doubt + RareLetterDoubt * static_cast<double>(counts.rareLetters);
  const bool clear = best.letters >= MinimumLetters &&
                     doubt <= best.letters * MaximumDoubtPerLetter &&
                     confidence >= MinimumConfidence;
  std::array<bool, MemberPageCount> excluded{};
  for (CodePageId page = 0; page < MemberPageCount; ++page) {
    excluded[page] = evidence[page].excluded;
  }
  const auto member = [&](CodePageId page) {
    return ChooseMember(counts, page, excluded, Preference);
  };
  if (clear) {
    verdict.kind = VerdictKind::CodePage;
    verdict.page = member(readings[0]);
    verdict.confidence = confidence;
    if (readingCount > 1) {
      verdict.runnerUp = member(readings[1]);
      verdict.runnerUpConfidence = share(readings[1]);
    }
  } else {
    verdict.kind = VerdictKind::Unclear;
    verdict.runnerUp = member(readings[0]);
    verdict.runnerUpConfidence = confidence;
  }
  return verdict;
}

}  // namespace korvane::core
