#include "verdict/mixed_text.h"

#include <bit>
#include <cmath>
#include <limits>

#include "codepage/common_member.h"
#include "verdict/character_class.h"
#include "verdict/member_choice.h"
#include "verdict/plausibility.h"

namespace korvane::core {
namespace {

// As for any reading of a language: three letters at least, and at most one in ten foreign to
// it or a sign beside a letter (which counts four).
constexpr std::uint64_t MinimumWordLetters = 3;
constexpr std::uint64_t ForeignShare = 10;
constexpr std::uint64_t SignWeight = 4;
constexpr double Temperature = 16.0;
// At most a quarter of a weight unit against the reading per letter in place, as the classic
// verdict allows.
constexpr std::int64_t DoubtShare = 4;  // eighths of a nat, as between readings as language

// How many of the nine letters (either case) the page reads the held high bytes as.
std::size_t DistinctLetters(const VerdictCounts& counts, CodePageId page) {
  unsigned seen = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::uint64_t bits = counts.highBytes[half]; bits != 0; bits &= bits - 1) {
      const std::size_t b = 64 * half + static_cast<std::size_t>(std::countr_zero(bits));
      const std::uint8_t letter = LetterTables[page][b + 0x80];
      seen |= letter != NotALetter ? 1U << (letter % (LetterCount / 2)) : 0U;
    }
  }
  return static_cast<std::size_t>(std::popcount(seen));
}

// The classic weights of the page's reading where it differs from the other page's, against it
// and for its letters: each capital after a small letter, control, or sign inside a word counts
// against it, whatever the language.
struct Plausibility {
  std::int64_t letters = 0;
  std::int64_t doubt = 0;  // in quarters
};

Plausibility Weigh(const VerdictCounts& counts, CodePageId page, CodePageId other) {
  Plausibility weighed;
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::uint64_t bits = counts.highBytes[half]; bits != 0; bits &= bits - 1) {
      const std::size_t b = 64 * half + static_cast<std::size_t>(std::countr_zero(bits));
      const CharacterClass c = ClassTables[page][b + 0x80];
      const bool lithuanian =
          c == CharacterClass::LithuanianUpper || c == CharacterClass::LithuanianLower;
      // What both read alike (a no-break space, an apostrophe in "you’re") is the text's own.
      if (CodePageTables[page][b + 0x80] == CodePageTables[other][b + 0x80]) {
        continue;
      }
      for (std::uint64_t held = counts.heldContexts[b]; held != 0; held &= held - 1) {
        const auto context = static_cast<std::size_t>(std::countr_zero(held));
        const auto n = static_cast<std::int64_t>(counts.contexts[b][context]);
        const int weight =
            CharacterWeight(c, LetterTables[page][b + 0x80],
                            WordSide(static_cast<Neighbour>(context / NeighbourCount)),
                            WordSide(static_cast<Neighbour>(context % NeighbourCount)));
        weighed.letters += lithuanian && weight > 0 ? n : 0;
        weighed.doubt += weight < 0 ? -weight * n : 0;
      }
    }
  }
  for (unsigned rows = PairRowsOf(counts, page); rows != 0; rows &= rows - 1) {
    const auto first = static_cast<std::size_t>(std::countr_zero(rows));
    for (std::size_t second = 0; second < CharacterClassCount; ++second) {
      const auto n =
          static_cast<std::int64_t>(counts.pairs[page][first * CharacterClassCount + second]);
      const int weight =
          PairWeight(static_cast<CharacterClass>(first), static_cast<CharacterClass>(second));
      weighed.doubt += weight < 0 ? -weight * n : 0;
    }
  }
  return weighed;
}

// The page reading some letter otherwise than page does that reads the text best as its language.
CodePageId OtherReading(const LanguageScores& scores, const PageReadings& readings,
                        const std::array<bool, CodePageCount>& excluded, CodePageId page,
                        LanguageId language) {
  CodePageId other = page;
  std::int64_t best = std::numeric_limits<std::int64_t>::min();
  for (CodePageId p = 0; p < CodePageCount; ++p) {
    if (!excluded[p] && HasPage(readings.otherLetter[page], p) &&
        scores.score[p][language] > best) {
      other = p;
      best = scores.score[p][language];
    }
  }
  return other;
}

bool ReadsLithuanianWords(const VerdictCounts& counts, const LanguageScores& scores,
                          CodePageId page, CodePageId other) {
  const std::uint64_t high = scores.highLetters[page];
  const std::uint64_t against =
      scores.foreignHighLetters[page][Lithuanian] + SignWeight * scores.signsBesideLetters[page];
  if (high < MinimumWordLetters || against * ForeignShare > high ||
      DistinctLetters(counts, page) < MinimumDistinctLetters) {
    return false;
  }
  const Plausibility weighed = Weigh(counts, page, other);
  return weighed.letters >= static_cast<std::int64_t>(MinimumWordLetters) &&
         weighed.doubt * DoubtShare <= weighed.letters * WeightUnit;
}

}  // namespace

std::optional<Verdict> LithuanianWordsVerdict(const VerdictCounts& counts,
                                              const LanguageScores& scores,
                                              const PageReadings& readings,
                                              const std::array<bool, CodePageCount>& excluded,
                                              LanguageId language) {
  int found = NoCodePage;
  for (const CodePageId page : MemberPreference) {
    if (!excluded[page] &&
        ReadsLithuanianWords(counts, scores, page,
                             OtherReading(scores, readings, excluded, page, language)) &&
        (found < 0 || scores.score[page][Lithuanian] >
                          scores.score[static_cast<std::size_t>(found)][Lithuanian])) {
      found = page;
    }
  }
  if (found < 0) {
    return std::nullopt;
  }
  const auto top = static_cast<CodePageId>(found);
  const std::int64_t topScore = scores.score[top][Lithuanian];
  std::array<bool, MemberPageCount> memberExcluded{};
  for (CodePageId page = 0; page < MemberPageCount; ++page) {
    memberExcluded[page] = excluded[page];
  }
  const MemberChoice chosen = ChooseMember(counts, top, memberExcluded, MemberPreference);
  if (chosen.tiedWith >= 0) {
    return std::nullopt;
  }
  // Every other reading of the letters reads them as Lithuanian that much worse; those that
  // differ from it only in signs are the member choice's to weigh.
  double sum = 0;
  int runnerUp = NoCodePage;
  std::int64_t runnerUpScore = std::numeric_limits<std::int64_t>::min();
  PageSet counted = 0;
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    if (excluded[page] || HasPage(readings.same[top], page) || HasPage(counted, page)) {
      continue;
    }
    counted |= readings.same[page];
    const std::int64_t score = scores.score[page][Lithuanian];
    if (HasPage(readings.otherLetter[top], page) && score > topScore - LithuanianWordsMargin) {
      return std::nullopt;
    }
    sum += std::exp(static_cast<double>(score - topScore) / Temperature);
    if (score > runnerUpScore && !HasPage(readings.same[chosen.page], page)) {
      runnerUp = page;
      runnerUpScore = score;
    }
  }
  Verdict verdict;
  verdict.kind = VerdictKind::CodePage;
  verdict.page = chosen.page;
  verdict.language = Lithuanian;
  verdict.confidence = static_cast<unsigned>(std::floor(100.0 / (1.0 + sum)));
  verdict.runnerUp = runnerUp;
  verdict.runnerUpConfidence =
      runnerUp < 0
          ? 0
          : static_cast<unsigned>(std::floor(
                100.0 * std::exp(static_cast<double>(runnerUpScore - topScore) / Temperature) /
                (1.0 + sum)));
  verdict.letters = scores.highLetters[top];
  return verdict;
}

}  // namespace korvane::core
