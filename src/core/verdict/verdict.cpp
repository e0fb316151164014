#include "verdict/verdict.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "codepage/common_member.h"
#include "codepage/utf8_rules.h"
#include "language/language.h"
#include "verdict/box_tables.h"
#include "verdict/member_choice.h"
#include "verdict/mixed_text.h"
#include "verdict/page_readings.h"
#include "verdict/plausibility.h"

namespace korvane::core {
namespace {

// A code page verdict needs this many Lithuanian letters in place, at most this share of
// counter-evidence per letter, and this much of the confidence.
constexpr double MinimumLetters = 3;
// What each w, q or x adds to the counter-evidence.
constexpr double RareLetterDoubt = 0.5;
constexpr double MaximumDoubtPerLetter = 0.25;
constexpr unsigned MinimumConfidence = 80;
// How fast confidence grows with the lead over the runner-up, in weight units.
constexpr double Temperature = 1.0;
// Between readings as language, in eighths of a nat: how fast the confidence grows with the
// lead, how much better another language must read than Lithuanian to be named, and how far
// behind the best a reading of Lithuanian text still counts as plausible.
constexpr double LanguageTemperature = 16.0;
constexpr std::int64_t OtherLanguageMargin = 32;  // 4 nats
constexpr std::int64_t PlausibleGap = 24;         // 3 nats
// At most one letter in this many of the high ones may be foreign to another language named, or
// a sign beside a letter.
constexpr std::uint64_t ForeignShare = 10;
// A sign beside a letter counts as this many foreign letters: box drawing inside a word is how
// a page shows it reads a word of another alphabet.
constexpr std::uint64_t SignBesideLetterWeight = 4;
// What a reading loses in a page its language is seldom written in (Latvian in KOI8-R).
constexpr std::int64_t UncommonPage = 24;  // 3 nats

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
    // The held contexts in increasing order, as a walk of the whole row meets them.
    for (std::uint64_t held = counts.heldContexts[b]; held != 0; held &= held - 1) {
      const auto context = static_cast<std::size_t>(std::countr_zero(held));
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
  for (unsigned rows = PairRowsOf(counts, page); rows != 0; rows &= rows - 1) {
    const auto first = static_cast<std::size_t>(std::countr_zero(rows));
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

// Sorts a short list as std::stable_sort does, without the buffer it may allocate.
template <typename Iterator, typename Before>
void StableSort(Iterator first, Iterator last, Before before) {
  if (first == last) {
    return;
  }
  for (Iterator next = first + 1; next != last; ++next) {
    auto value = *next;
    Iterator hole = next;
    for (; hole != first && before(value, *(hole - 1)); --hole) {
      *hole = *(hole - 1);
    }
    *hole = value;
  }
}

bool LooksBinary(const VerdictCounts& counts) {
  return counts.nulBytes > 0 ||
         (counts.controlBytes >= 4 && counts.controlBytes * 50 > counts.size);
}

// The classic verdict on Lithuanian in the member pages, from the whole input's counts.
// plain tells whether the evidence against the best reading stays within bounds, whatever the
// confidence and the number of letters.
Verdict LithuanianVerdict(const VerdictCounts& counts, const ByteHistogram& histogram,
                          const PageReadings& pageReadings, bool& plain) {
  Verdict verdict;
  plain = false;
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
    evidence[page].excluded = evidence[page].excluded || HasPage(pageReadings.undefined, page);
  }
  std::array<CodePageId, MemberPageCount> ranked = MemberPreference;
  StableSort(ranked.begin(), ranked.end(), [&](CodePageId a, CodePageId b) {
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
          return CodePages[r].entry == CodePages[page].entry || HasPage(pageReadings.same[r], page);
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
  plain = doubt <= best.letters * MaximumDoubtPerLetter;
  const bool clear = best.letters >= MinimumLetters &&
                     doubt <= best.letters * MaximumDoubtPerLetter &&
                     confidence >= MinimumConfidence;
  std::array<bool, MemberPageCount> excluded{};
  for (CodePageId page = 0; page < MemberPageCount; ++page) {
    excluded[page] = evidence[page].excluded;
  }
  const auto member = [&](CodePageId page) {
    return ChooseMember(counts, page, excluded, MemberPreference);
  };
  const MemberChoice chosen = member(readings[0]);
  if (clear && chosen.tiedWith < 0) {
    verdict.kind = VerdictKind::CodePage;
    verdict.page = chosen.page;
    verdict.confidence = confidence;
    if (readingCount > 1) {
      verdict.runnerUp = member(readings[1]).page;
      verdict.runnerUpConfidence = share(readings[1]);
    }
  } else if (clear) {
    // Two members as plausible that read a letter apart: the confidence is theirs to share.
    verdict.kind = VerdictKind::Unclear;
    verdict.runnerUp = chosen.page;
    verdict.runnerUpConfidence = confidence / 2;
    verdict.rival = chosen.tiedWith;
  } else {
    verdict.kind = VerdictKind::Unclear;
    verdict.runnerUp = chosen.page;
    verdict.runnerUpConfidence = confidence;
    if (readingCount > 1) {
      verdict.rival = member(readings[1]).page;
    }
  }
  return verdict;
}

std::size_t PageRank(LanguageId language, CodePageId page) {
  const auto& pages = LanguagePages[language];
  const auto* found = std::find(pages.begin(), pages.end(), page);
  return static_cast<std::size_t>(found - pages.begin());
}

// One reading of the input's start: the pages that decode it to the same text, through the first
// of them in preference, with the language it reads best as.
struct Reading {
  CodePageId page = 0;
  LanguageId language = Lithuanian;
  std::int64_t score = 0;
};

struct Readings {
  std::array<Reading, CodePageCount> list{};
  std::size_t count = 0;
};

// The readings of the pages not excluded, best first; with only is set, scored as that language.
Readings ReadingsOf(const LanguageScores& scores, const PageReadings& pageReadings,
                    const std::array<bool, CodePageCount>& excluded, int only, bool membersOnly) {
  Readings readings;
  for (const CodePageId page : CodePagePreference) {
    if (excluded[page] || (membersOnly && !IsMemberPage(page))) {
      continue;
    }
    Reading reading{page, Lithuanian, std::numeric_limits<std::int64_t>::min()};
    for (LanguageId language = 0; language < LanguageCount; ++language) {
      // A page the language is not written in must read it that much better.
      const std::int64_t score =
          scores.score[page][language] -
          (PageRank(language, page) < LanguagePages[language].size() ? 0 : UncommonPage);
      if ((only < 0 || only == language) && score > reading.score) {
        reading = {page, language, score};
      }
    }
    Reading* same = std::find_if(
        readings.list.begin(), readings.list.begin() + static_cast<long>(readings.count),
        [&](const Reading& r) { return HasPage(pageReadings.same[r.page], page); });
    if (same == readings.list.begin() + static_cast<long>(readings.count)) {
      readings.list[readings.count++] = reading;
    } else if (PageRank(reading.language, page) < PageRank(same->language, same->page)) {
      same->page = page;  // the same text and scores: the page its language is written in
    }
  }
  StableSort(readings.list.begin(), readings.list.begin() + static_cast<long>(readings.count),
             [](const Reading& a, const Reading& b) {
               if (a.score != b.score) {
                 return a.score > b.score;
               }
               return PageRank(a.language, a.page) < PageRank(b.language, b.page);
             });
  return readings;
}

// The best reading's share of all, as softmax over the log-likelihoods.
unsigned ShareOfBest(const Readings& readings, std::size_t which) {
  double sum = 0;
  const auto best = static_cast<double>(readings.list[0].score);
  for (std::size_t r = 0; r < readings.count; ++r) {
    sum += std::exp((static_cast<double>(readings.list[r].score) - best) / LanguageTemperature);
  }
  return static_cast<unsigned>(std::floor(
      100.0 *
      std::exp((static_cast<double>(readings.list[which].score) - best) / LanguageTemperature) /
      sum));
}

// Too little to tell, or readings that differ and are alike plausible.
// How often a page reads a high byte as a sign inside a word, as no reader takes a word: a
// box-drawing sign touching a letter ("╛iame", "perdengim╓"), or a text, math or other sign
// between two letters ("Spustel¾jome"). Quotes, dashes and spaces beside letters are ordinary.
std::uint64_t SignsInsideWords(const VerdictCounts& counts, CodePageId page) {
  constexpr std::array<Neighbour, 2> letters = {Neighbour::Upper, Neighbour::Lower};
  std::uint64_t signs = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::uint64_t bits = counts.highBytes[half]; bits != 0; bits &= bits - 1) {
      const std::size_t b = 64 * half + static_cast<std::size_t>(std::countr_zero(bits));
      const CharacterClass c = ClassTables[page][b + 0x80];
      const bool box = c == CharacterClass::BoxDrawing;
      if (!box && c != CharacterClass::TextSign && c != CharacterClass::MathSign &&
          c != CharacterClass::Symbol) {
        continue;
      }
      const auto& row = counts.contexts[b];
      for (std::size_t n = 0; n < NeighbourCount; ++n) {
        const auto other = static_cast<Neighbour>(n);
        const bool otherLetter = other == Neighbour::Upper || other == Neighbour::Lower;
        for (const Neighbour letter : letters) {
          if (box || otherLetter) {
            signs += row[ContextIndex(letter, other)];
            signs += otherLetter ? 0 : row[ContextIndex(other, letter)];
          }
        }
      }
    }
  }
  return signs;
}

Verdict Undecided(std::uint64_t highLetters, int likely, unsigned confidence, int rival) {
  Verdict verdict;
  verdict.kind = static_cast<double>(highLetters) < MinimumLetters ? VerdictKind::TooShort
                                                                   : VerdictKind::Unclear;
  verdict.runnerUp = likely;
  verdict.runnerUpConfidence = confidence;
  verdict.rival = rival;
  verdict.letters = highLetters;
  return verdict;
}

}  // namespace

ByteHistogram HistogramOf(const VerdictCounts& counts) {
  ByteHistogram histogram;
  for (std::size_t b = 0; b < 128; ++b) {
    if (!HoldsHighByte(counts, b)) {
      continue;
    }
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
    verdict.chain = FindMojibake(WholeCharacters(std::span(counts.start).first(counts.startSize)));
    verdict.kind = verdict.chain.length > 0 ? VerdictKind::Mojibake : VerdictKind::Utf8;
    verdict.confidence = 100;
    verdict.utf8Cut = counts.utf8Cut;
    return verdict;
  }
  PageReadings pageReadings = ReadingsOfBytes(counts.highBytes);
  // A page that turns a table into letters reads the input no better than one that leaves a byte
  // undefined.
  pageReadings.undefined |= TableBreakers(counts);
  bool plain = false;
  Verdict lithuanian = LithuanianVerdict(counts, histogram, pageReadings, plain);
  if (!SampleHoldsHighBytes(counts.language)) {
    return lithuanian;  // the high bytes come later than the language sample reaches
  }
  std::array<bool, CodePageCount> excluded{};
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    excluded[page] = HasPage(pageReadings.undefined, page);
  }
  if (lithuanian.kind == VerdictKind::CodePage &&
      !OtherLanguageMayReadBetter(counts.language, static_cast<CodePageId>(lithuanian.page),
                                  Lithuanian, OtherLanguageMargin)) {
    // Decided, and no page can read the text as another language well enough to be named: the
    // weighing below would leave the verdict as it is.
    lithuanian.language = Lithuanian;
    return lithuanian;
  }
  const LanguageScores scores = WeighLanguages(counts.language, excluded);
  const Readings readings = ReadingsOf(scores, pageReadings, excluded, -1, false);
  if (readings.count == 0) {
    return lithuanian;
  }
  const Reading& best = readings.list[0];
  std::int64_t bestLithuanian = std::numeric_limits<std::int64_t>::min();
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    if (!excluded[page]) {
      bestLithuanian = std::max(bestLithuanian, scores.score[page][Lithuanian]);
    }
  }
  const int second = readings.count > 1 ? readings.list[1].page : NoCodePage;
  // Another language is named only where its own letters make the high ones: a text in a
  // language the verdict does not know reads as none.
  const bool ownLetters = (scores.foreignHighLetters[best.page][best.language] +
                           SignBesideLetterWeight * scores.signsBesideLetters[best.page]) *
                              ForeignShare <=
                          scores.highLetters[best.page];
  const bool otherReadsBetter =
      best.language != Lithuanian && best.score - bestLithuanian >= OtherLanguageMargin;
  if (otherReadsBetter && !ownLetters) {
    // Better read as another language than as Lithuanian, but with letters it lacks: Lithuanian
    // words in it, or a text in some third language, which no page is named for.
    if (const std::optional<Verdict> words =
            LithuanianWordsVerdict(counts, scores, pageReadings, excluded, best.language)) {
      return *words;
    }
    if (const std::optional<Verdict> words =
            WesternWordsVerdict(counts, scores, pageReadings, excluded, best.language)) {
      return *words;
    }
    return Undecided(scores.highLetters[best.page], best.page, 0,
                     readings.count > 1 ? readings.list[1].page : NoCodePage);
  }
  if (otherReadsBetter) {
    const unsigned confidence = ShareOfBest(readings, 0);
    const std::uint64_t high = scores.highLetters[best.page];
    if (static_cast<double>(high) < MinimumLetters || confidence < MinimumConfidence) {
      if (const std::optional<Verdict> words =
              WesternWordsVerdict(counts, scores, pageReadings, excluded, best.language)) {
        return *words;
      }
      Verdict undecided = Undecided(high, best.page, confidence, second);
      undecided.language = best.language;
      return undecided;
    }
    verdict.kind = VerdictKind::CodePage;
    verdict.page = best.page;
    verdict.language = best.language;
    verdict.confidence = confidence;
    verdict.runnerUp = second;
    verdict.runnerUpConfidence = second >= 0 ? ShareOfBest(readings, 1) : 0;
    verdict.letters = high;
    return verdict;
  }
  lithuanian.language = Lithuanian;
  if (lithuanian.kind == VerdictKind::CodePage) {
    return lithuanian;
  }
  // Undecided by the classic weights: the readings as Lithuanian text tell whether the pages
  // that read it plausibly read it alike.
  const Readings members = ReadingsOf(scores, pageReadings, excluded, Lithuanian, true);
  if (members.count == 0) {
    return lithuanian;
  }
  const Reading& top = members.list[0];
  // Readings that differ from the best only in signs the letter pairs cannot tell apart stay
  // in the running too: which member reads those is the member choice's to say.
  bool oneEntry = true;
  bool lettersAgree = true;
  std::array<bool, CodePageCount> out{};
  // A reading that puts signs inside words where the best reads none is no rival.
  const bool topReadsWords = SignsInsideWords(counts, top.page) == 0;
  for (std::size_t r = 1; r < members.count; ++r) {
    const bool signsOnly = !HasPage(pageReadings.otherLetter[top.page], members.list[r].page);
    const bool signsInWords = topReadsWords && SignsInsideWords(counts, members.list[r].page) > 0;
    if (!signsInWords && (signsOnly || members.list[r].score >= top.score - PlausibleGap)) {
      oneEntry = oneEntry && CodePages[members.list[r].page].entry == CodePages[top.page].entry;
      lettersAgree = lettersAgree && signsOnly;
    } else {
      out[r] = true;
    }
  }
  const std::uint64_t high = scores.highLetters[top.page];
  if (static_cast<double>(high) >= MinimumLetters && oneEntry && lettersAgree && plain &&
      lithuanian.kind != VerdictKind::NoLetters) {
    std::array<bool, MemberPageCount> memberExcluded{};
    for (CodePageId page = 0; page < MemberPageCount; ++page) {
      memberExcluded[page] = excluded[page];
    }
    const MemberChoice chosen = ChooseMember(counts, top.page, memberExcluded, MemberPreference);
    if (chosen.tiedWith < 0 && !HasPage(pageReadings.otherLetter[top.page], chosen.page)) {
      Readings against;
      against.list[against.count++] = top;
      for (std::size_t r = 1; r < members.count; ++r) {
        if (out[r]) {
          against.list[against.count++] = members.list[r];
        }
      }
      // The runner-up is another page than the one named: the member chosen may be a reading
      // left out above (one that puts a sign inside a word).
      std::size_t runnerUp = 0;
      for (std::size_t r = 1; r < members.count && runnerUp == 0; ++r) {
        runnerUp = out[r] && members.list[r].page != chosen.page ? r : 0;
      }
      std::size_t runnerUpAgainst = 0;
      for (std::size_t a = 1; a < against.count && runnerUpAgainst == 0; ++a) {
        runnerUpAgainst =
            runnerUp > 0 && against.list[a].page == members.list[runnerUp].page ? a : 0;
      }
      verdict.kind = VerdictKind::CodePage;
      verdict.page = chosen.page;
      verdict.language = Lithuanian;
      verdict.confidence = ShareOfBest(against, 0);
      verdict.runnerUp = runnerUp > 0 ? members.list[runnerUp].page : NoCodePage;
      verdict.runnerUpConfidence = runnerUpAgainst > 0 ? ShareOfBest(against, runnerUpAgainst) : 0;
      verdict.letters = high;
      return verdict;
    }
  }
  if (lithuanian.kind == VerdictKind::NoLetters) {
    return lithuanian;
  }
  // The pages named are readings a reader could take: one that puts signs inside words where
  // the best reads none is named neither as likeliest nor as rival.
  const auto namable = [&](int page) {
    return page < 0 || !topReadsWords ||
           SignsInsideWords(counts, static_cast<CodePageId>(page)) == 0;
  };
  int rival = lithuanian.rival >= 0 ? lithuanian.rival
              : members.count > 1   ? members.list[1].page
                                    : NoCodePage;
  if (!namable(rival)) {
    rival = NoCodePage;
    for (std::size_t r = 1; r < members.count && rival < 0; ++r) {
      rival = out[r] ? NoCodePage : members.list[r].page;
    }
  }
  const int likely =
      lithuanian.runnerUp >= 0 && namable(lithuanian.runnerUp) ? lithuanian.runnerUp : top.page;
  Verdict undecided =
      Undecided(high, likely, likely == lithuanian.runnerUp ? lithuanian.runnerUpConfidence : 0,
                rival == likely ? NoCodePage : rival);
  undecided.language = Lithuanian;
  return undecided;
}

}  // namespace korvane::core
