#include "verdict/verdict.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "codepage/common_member.h"
#include "codepage/utf8_rules.h"
#include "language/language.h"
#include "verdict/box_tables.h"
#include "verdict/member_choice.h"
#include "verdict/mixed_text.h"
#include "verdict/page_readings.h"
#include "verdict/plausibility.h"
#include "verdict/word_evidence.h"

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

bool AnyLetterCode(const ByteHistogram& histogram) {
  for (std::size_t id = FirstEightBitCharset; id < CharsetCount; ++id) {
    for (const std::uint8_t code : CharsetRegistry[id].letterRow) {
      if (histogram.counts[code] > 0) {
        return true;
      }
    }
  }
  return false;
}

// The members weighed, and the distinct readings among them, best first: each entry competes
// once, through its best page, and so does each distinct reading of the bytes; which member of
// the winning entry the bytes are in is decided after.
struct MemberReadings {
  std::array<Evidence, MemberPageCount> evidence{};
  std::array<CodePageId, MemberPageCount> list{};
  std::size_t count = 0;
};

MemberReadings RankMembers(const VerdictCounts& counts, const ByteHistogram& histogram,
                           const PageReadings& pageReadings) {
  MemberReadings members;
  auto& evidence = members.evidence;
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
  for (const CodePageId page : ranked) {
    if (evidence[page].excluded) {
      break;
    }
    const bool seen = std::any_of(
        members.list.begin(), members.list.begin() + static_cast<long>(members.count),
        [&](CodePageId r) {
          return CodePages[r].entry == CodePages[page].entry || HasPage(pageReadings.same[r], page);
        });
    if (!seen) {
      members.list[members.count++] = page;
    }
  }
  return members;
}

// The classic verdict on Lithuanian in the member pages, from the whole input's counts.
// plain tells whether the evidence against the best reading stays within bounds, whatever the
// confidence and the number of letters.
Verdict LithuanianVerdict(const VerdictCounts& counts, const ByteHistogram& histogram,
                          const PageReadings& pageReadings, bool& plain) {
  Verdict verdict;
  plain = false;
  if (!AnyLetterCode(histogram)) {
    verdict.kind = VerdictKind::NoLetters;
    return verdict;
  }
  const MemberReadings members = RankMembers(counts, histogram, pageReadings);
  const auto& readings = members.list;
  const auto& evidence = members.evidence;
  if (members.count == 0) {
    verdict.kind = VerdictKind::Unclear;
    return verdict;
  }
  const Evidence& best = evidence[readings[0]];
  double sum = 0;
  for (std::size_t r = 0; r < members.count; ++r) {
    sum += std::exp((evidence[readings[r]].score - best.score) / Temperature);
  }
  const auto share = [&](CodePageId page) {
    return static_cast<unsigned>(
        std::floor(100.0 * std::exp((evidence[page].score - best.score) / Temperature) / sum));
  };
  const unsigned confidence = share(readings[0]);
  const double doubt = best.doubt + RareLetterDoubt * static_cast<double>(counts.rareLetters);
  plain = doubt <= best.letters * MaximumDoubtPerLetter;
  const bool clear = best.letters >= MinimumLetters && plain && confidence >= MinimumConfidence;
  std::array<bool, MemberPageCount> excluded{};
  for (CodePageId page = 0; page < MemberPageCount; ++page) {
    excluded[page] = evidence[page].excluded;
  }
  const auto member = [&](CodePageId page) {
    return ChooseMember(counts, page, excluded, MemberPreference);
  };
  const MemberChoice chosen = member(readings[0]);
  const bool second = members.count > 1;
  verdict.kind = clear && chosen.tiedWith < 0 ? VerdictKind::CodePage : VerdictKind::Unclear;
  if (verdict.kind == VerdictKind::CodePage) {
    verdict.page = chosen.page;
    verdict.confidence = confidence;
    verdict.runnerUp = second ? member(readings[1]).page : NoCodePage;
    verdict.runnerUpConfidence = second ? share(readings[1]) : 0;
  } else if (clear) {
    // Two members as plausible that read a letter apart: the confidence is theirs to share.
    verdict.runnerUp = chosen.page;
    verdict.runnerUpConfidence = confidence / 2;
    verdict.rival = chosen.tiedWith;
  } else {
    verdict.runnerUp = chosen.page;
    verdict.runnerUpConfidence = confidence;
    verdict.rival = second ? member(readings[1]).page : NoCodePage;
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

// An input shorter than this that holds too few letters to tell is too short; a longer one has
// too few letters (a name signed under a letter in another language).
constexpr std::uint64_t ShortInput = 256;
// What a reading loses for each of its words the word model finds broken or in no language, in
// eighths of a nat.
constexpr std::int64_t WordDoubt = 64;
// Below this many bytes the letter pairs cannot say which language the text is in, and a word
// or two of a language the tables lack (Czech "čas") reads as one of theirs: the words decide
// nothing there.
constexpr std::uint64_t WordsDecideFrom = 24;
// The words of ASCII letters it takes to tell the language of the text around the others.
constexpr std::uint32_t MinimumTextWords = 3;

std::array<bool, CodePageCount> ExcludedPages(const PageReadings& pageReadings) {
  std::array<bool, CodePageCount> excluded{};
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    excluded[page] = HasPage(pageReadings.undefined, page);
  }
  return excluded;
}

std::array<bool, MemberPageCount> MemberExcluded(const std::array<bool, CodePageCount>& excluded) {
  std::array<bool, MemberPageCount> members{};
  std::copy_n(excluded.begin(), MemberPageCount, members.begin());
  return members;
}

// What the verdict weighed of the input, shared by the steps after the classic weights.
struct Weighed {
  const VerdictCounts& counts;
  const PageReadings& pageReadings;
  std::array<bool, CodePageCount> excluded;
  LanguageScores scores;
  Readings readings;  // every page's, best first
  WordJudgement words;
};

std::span<const std::uint8_t> SampleOf(const VerdictCounts& counts) {
  return std::span(counts.start).first(counts.startSize);
}

// The words of the input's start and end that hold high bytes, judged under each reading.
struct JudgedWords {
  std::array<std::uint8_t, MojibakeSampleLimit + EndSampleLimit> text{};  // the start, the end
  std::size_t textSize = 0;
  HighWords words;
  AsciiWords ascii;
  std::array<WordReading, CodePageCount> byReading{};  // in the order of Weighed::readings

  std::span<const std::uint8_t> Text() const { return std::span(text).first(textSize); }
};

JudgedWords JudgeWords(const Weighed& weighed) {
  JudgedWords judged;
  const VerdictCounts& counts = weighed.counts;
  auto next = std::copy_n(counts.start.begin(), counts.startSize, judged.text.begin());
  next = std::copy_n(counts.end.begin(), counts.endSize, next);
  judged.textSize = static_cast<std::size_t>(next - judged.text.begin());
  const bool cut = counts.size > counts.startSize;
  AddHighWords(judged.words, judged.Text(), 0, counts.startSize, false, cut, MaxJudgedWords);
  AddHighWords(judged.words, judged.Text(), counts.startSize, judged.textSize, true, false,
               MaxEndWords);
  judged.ascii = ReadAsciiWords(SampleOf(counts), cut);
  for (std::size_t r = 0; r < weighed.readings.count; ++r) {
    judged.byReading[r] = ReadWords(judged.Text(), judged.words, weighed.readings.list[r].page);
  }
  return judged;
}

// Some word broken, or more words than the winner's read as no language's.
constexpr bool Refuted(const WordReading& reading, const WordReading& winner) {
  return reading.broken > 0 || Unread(reading) > Unread(winner);
}

// The readings with each word the model refutes weighed against them, the one at first first;
// with names set, each name made small too.
Readings WordWeighted(const Weighed& weighed, const JudgedWords& judged, std::size_t first,
                      bool names) {
  Readings weighted;
  weighted.list[weighted.count++] = weighed.readings.list[first];
  const std::uint32_t capitals = judged.byReading[first].capitalized;
  for (std::size_t r = 0; r < weighed.readings.count; ++r) {
    if (r != first) {
      Reading reading = weighed.readings.list[r];
      const WordReading& words = judged.byReading[r];
      const std::uint32_t small =
          names && words.capitalized < capitals ? capitals - words.capitalized : 0;
      reading.score -= WordDoubt * (words.broken + words.words - words.read + small);
      weighted.list[weighted.count++] = reading;
    }
  }
  StableSort(weighted.list.begin() + 1, weighted.list.begin() + static_cast<long>(weighted.count),
             [](const Reading& a, const Reading& b) { return a.score > b.score; });
  return weighted;
}

// The language most of the words read as, the one the whole text reads best as among equals.
LanguageId LanguageOfWords(const WordReading& words, LanguageId text) {
  LanguageId best = text;
  for (LanguageId language = 0; language < LanguageCount; ++language) {
    if (words.known[language] > words.known[best]) {
      best = language;
    }
  }
  return best;
}

// Whether the words of ASCII letters say the text around the others is in the language they
// read as: with a few of them, each is a word of it and the letter pairs read the text as it;
// with more, nearly all of them are its words, or English words around Lithuanian ones (a name,
// a title: English writes almost no letter above 0x7F). A text in a language the tables lack
// (French, Czech) is in none.
bool NearlyAll(const AsciiWords& ascii, LanguageId language) {
  return ascii.known[language] * 5 >= ascii.words * 4;
}

bool TextAround(const AsciiWords& ascii, const WordReading& words, LanguageId pairs,
                LanguageId language) {
  if (ascii.words < MinimumTextWords) {
    // Two words or one say too little even of the language they are in.
    return ascii.words + words.words >= MinimumTextWords && pairs == language &&
           ascii.known[language] == ascii.words;
  }
  // Of the languages that write nearly all of them (a long word list writes most of any
  // language's), the words' own, or English around Lithuanian ones.
  return NearlyAll(ascii, language) || (language == Lithuanian && NearlyAll(ascii, English));
}

// Every reading but the winner's differs from it in a letter and is refuted by its words, or
// differs in signs only and is a member of its entry. With names set, the winner's words are
// names in an English text, and a reading that makes the capital of one a small letter
// ("Vytautas žaulys") is refuted too.
bool OthersRefuted(const Weighed& weighed, const JudgedWords& judged, std::size_t winner,
                   bool names) {
  const Readings& readings = weighed.readings;
  const CodePageId page = readings.list[winner].page;
  for (std::size_t r = 0; r < readings.count; ++r) {
    const CodePageId other = readings.list[r].page;
    if (r == winner) {
      continue;
    }
    if (!HasPage(weighed.pageReadings.otherLetter[page], other)) {
      if (!IsMemberPage(page) || !IsMemberPage(other) ||
          CodePages[other].entry != CodePages[page].entry) {
        return false;
      }
      continue;
    }
    // A reading the letter pairs rank clearly higher needs a word broken or a letter no
    // language writes against it; any other, only a word no language writes.
    const WordReading& against = judged.byReading[r];
    const bool higher = readings.list[r].score >= readings.list[winner].score + PlausibleGap;
    const WordReading& words = judged.byReading[winner];
    const bool smallNames = names && against.capitalized < words.capitalized;
    if (!(higher ? against.broken > 0 || against.alien > 0
                 : Refuted(against, words) || smallNames)) {
      return false;
    }
  }
  return true;
}

// The page the words decide, its confidence and runner-up with each refuted word weighed.
Verdict WordVerdict(const Weighed& weighed, const JudgedWords& judged, std::size_t winner,
                    CodePageId chosen, LanguageId language, bool names) {
  const Readings weighted = WordWeighted(weighed, judged, winner, names);
  std::size_t runnerUp = 0;
  for (std::size_t r = 1; r < weighted.count && runnerUp == 0; ++r) {
    runnerUp = weighted.list[r].page != chosen ? r : 0;
  }
  Verdict verdict;
  verdict.kind = VerdictKind::CodePage;
  verdict.page = chosen;
  verdict.language = language;
  verdict.confidence = ShareOfBest(weighted, 0);
  verdict.runnerUp = runnerUp > 0 ? weighted.list[runnerUp].page : NoCodePage;
  verdict.runnerUpConfidence = runnerUp > 0 ? ShareOfBest(weighted, runnerUp) : 0;
  verdict.letters = weighed.scores.highLetters[weighed.readings.list[winner].page];
  return verdict;
}

// Whether the words may decide any text, or only words in an English one: a text in a language
// the tables lack has words none of them holds.
enum class WordsDecide : std::uint8_t { Any, InEnglishOnly };

// The one reading whose words all read as words of a language, where every reading that differs
// from it in a letter breaks a word or makes one no language writes, and those that differ in
// signs only are members of its entry (which of them, the member choice says).
std::optional<Verdict> DecidedByWords(const Weighed& weighed, const JudgedWords& judged,
                                      WordsDecide decide) {
  const Readings& readings = weighed.readings;
  if (weighed.counts.size < WordsDecideFrom) {
    return std::nullopt;
  }
  std::size_t winner = readings.count;
  for (std::size_t r = 0; r < readings.count && winner == readings.count; ++r) {
    winner = ReadsAsWords(judged.byReading[r]) ? r : readings.count;
  }
  if (winner == readings.count) {
    return std::nullopt;
  }
  const LanguageId pairs = readings.list[winner].language;
  const LanguageId language = LanguageOfWords(judged.byReading[winner], pairs);
  // The words it reads are of one language, but for one in ten (a neighbour's word quoted).
  const WordReading& read = judged.byReading[winner];
  if ((read.read - read.known[language]) * 10 > read.read ||
      !TextAround(judged.ascii, judged.byReading[winner], pairs, language) ||
      (decide == WordsDecide::InEnglishOnly && language != Lithuanian)) {
    return std::nullopt;
  }
  const CodePageId page = readings.list[winner].page;
  // A page the language is written in: Lithuanian in the members, another in its own pages.
  if (language == Lithuanian ? !IsMemberPage(page)
                             : PageRank(language, page) >= LanguagePages[language].size()) {
    return std::nullopt;
  }
  const WordReading& words = judged.byReading[winner];
  // Names in an English text: its words are English and not the names' language too.
  const bool names = language != English && judged.ascii.words >= MinimumTextWords &&
                     NearlyAll(judged.ascii, English) && !NearlyAll(judged.ascii, language) &&
                     words.capitalized == words.words;
  if (!OthersRefuted(weighed, judged, winner, names)) {
    return std::nullopt;
  }
  CodePageId chosen = page;
  if (IsMemberPage(page)) {
    const MemberChoice member =
        ChooseMember(weighed.counts, page, MemberExcluded(weighed.excluded), MemberPreference);
    if (member.tiedWith >= 0 || HasPage(weighed.pageReadings.otherLetter[page], member.page)) {
      return std::nullopt;
    }
    chosen = member.page;
  }
  return WordVerdict(weighed, judged, winner, chosen, language, names);
}

// Too little to tell, or readings that differ and are alike plausible, unless the words decide.
// The likeliest page named is a reading the word model finds plausible: likely, or else the best
// such.
Verdict Undecided(const Weighed& weighed, std::uint64_t highLetters, int likely,
                  unsigned confidence, int rival, WordsDecide decide = WordsDecide::Any) {
  Verdict verdict;
  const bool few = static_cast<double>(highLetters) < MinimumLetters;
  verdict.kind = !few                               ? VerdictKind::Unclear
                 : weighed.counts.size < ShortInput ? VerdictKind::TooShort
                                                    : VerdictKind::TooFewLetters;
  verdict.letters = highLetters;
  if (weighed.words == WordJudgement::Off) {
    verdict.runnerUp = likely;
    verdict.runnerUpConfidence = confidence;
    verdict.rival = rival;
    return verdict;
  }
  const JudgedWords judged = JudgeWords(weighed);
  if (std::optional<Verdict> decided = DecidedByWords(weighed, judged, decide)) {
    return *decided;
  }
  // A reading a reader could take breaks no word, and no such reading reads more of its words
  // as words of a language.
  std::uint32_t mostRead = 0;
  for (std::size_t r = 0; r < weighed.readings.count; ++r) {
    const WordReading& words = judged.byReading[r];
    mostRead = std::max(mostRead, words.broken == 0 ? words.read : 0U);
  }
  const auto takes = [&](const WordReading& words) {
    return words.broken == 0 && words.read >= mostRead;
  };
  const auto plausible = [&](int page) {
    return page >= 0 &&
           takes(ReadWords(judged.Text(), judged.words, static_cast<CodePageId>(page)));
  };
  if (!plausible(likely)) {
    likely = plausible(rival) ? rival : NoCodePage;
    confidence = 0;
    for (std::size_t r = 0; r < weighed.readings.count && likely < 0; ++r) {
      const int page = weighed.readings.list[r].page;
      likely = takes(judged.byReading[r]) ? page : NoCodePage;
    }
  }
  // The rival is only shown beside it, and only needs to break no word.
  if (rival < 0 || rival == likely ||
      ReadWords(judged.Text(), judged.words, static_cast<CodePageId>(rival)).broken > 0) {
    rival = NoCodePage;
  }
  verdict.runnerUp = likely;
  verdict.runnerUpConfidence = confidence;
  verdict.rival = rival;
  return verdict;
}

// Better read as another language than as Lithuanian: named where the language's own letters
// make the high ones and the reading is clear, else undecided; nullopt when Lithuanian reads as
// well.
std::optional<Verdict> OtherLanguageVerdict(const Weighed& weighed) {
  const Readings& readings = weighed.readings;
  const LanguageScores& scores = weighed.scores;
  const Reading& best = readings.list[0];
  std::int64_t bestLithuanian = std::numeric_limits<std::int64_t>::min();
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    if (!weighed.excluded[page]) {
      bestLithuanian = std::max(bestLithuanian, scores.score[page][Lithuanian]);
    }
  }
  if (best.language == Lithuanian || best.score - bestLithuanian < OtherLanguageMargin) {
    return std::nullopt;
  }
  const int second = readings.count > 1 ? readings.list[1].page : NoCodePage;
  const std::uint64_t high = scores.highLetters[best.page];
  // Another language is named only where its own letters make the high ones: a text in a
  // language the verdict does not know reads as none.
  const bool ownLetters = (scores.foreignHighLetters[best.page][best.language] +
                           SignBesideLetterWeight * scores.signsBesideLetters[best.page]) *
                              ForeignShare <=
                          high;
  const VerdictCounts& counts = weighed.counts;
  if (!ownLetters) {
    // With letters it lacks: Lithuanian words in it, or a text in some third language, which no
    // page is named for.
    if (const std::optional<Verdict> words = LithuanianWordsVerdict(
            counts, scores, weighed.pageReadings, weighed.excluded, best.language)) {
      return *words;
    }
    if (const std::optional<Verdict> words = WesternWordsVerdict(
            counts, scores, weighed.pageReadings, weighed.excluded, best.language)) {
      return *words;
    }
    return Undecided(weighed, high, best.page, 0, second, WordsDecide::InEnglishOnly);
  }
  const unsigned confidence = ShareOfBest(readings, 0);
  if (static_cast<double>(high) < MinimumLetters || confidence < MinimumConfidence) {
    if (const std::optional<Verdict> words = WesternWordsVerdict(
            counts, scores, weighed.pageReadings, weighed.excluded, best.language)) {
      return *words;
    }
    Verdict undecided = Undecided(weighed, high, best.page, confidence, second);
    undecided.language =
        undecided.kind == VerdictKind::CodePage ? undecided.language : best.language;
    return undecided;
  }
  Verdict verdict;
  verdict.kind = VerdictKind::CodePage;
  verdict.page = best.page;
  verdict.language = best.language;
  verdict.confidence = confidence;
  verdict.runnerUp = second;
  verdict.runnerUpConfidence = second >= 0 ? ShareOfBest(readings, 1) : 0;
  verdict.letters = high;
  return verdict;
}

// How the members' readings as Lithuanian compete with the best: which stay in the running, and
// whether those all read the letters alike within one entry.
struct Rivalry {
  bool oneEntry = true;
  bool lettersAgree = true;
  std::array<bool, CodePageCount> out{};  // by index into the members' readings
  bool topReadsWords = false;             // the best puts no sign inside a word
};

Rivalry RivalsOf(const Weighed& weighed, const Readings& members) {
  Rivalry rivalry;
  const Reading& top = members.list[0];
  // A reading that puts signs inside words where the best reads none is no rival.
  rivalry.topReadsWords = SignsInsideWords(weighed.counts, top.page) == 0;
  for (std::size_t r = 1; r < members.count; ++r) {
    const CodePageId page = members.list[r].page;
    // Readings that differ from the best only in signs the letter pairs cannot tell apart stay
    // in the running too: which member reads those is the member choice's to say.
    const bool signsOnly = !HasPage(weighed.pageReadings.otherLetter[top.page], page);
    const bool signsInWords = rivalry.topReadsWords && SignsInsideWords(weighed.counts, page) > 0;
    if (!signsInWords && (signsOnly || members.list[r].score >= top.score - PlausibleGap)) {
      rivalry.oneEntry = rivalry.oneEntry && CodePages[page].entry == CodePages[top.page].entry;
      rivalry.lettersAgree = rivalry.lettersAgree && signsOnly;
    } else {
      rivalry.out[r] = true;
    }
  }
  return rivalry;
}

// The members' readings agree on every letter, within one entry: the member choice names the
// page, and the readings left out are what it is weighed against.
std::optional<Verdict> DecidedByMembers(const Weighed& weighed, const Readings& members,
                                        const Rivalry& rivalry) {
  const Reading& top = members.list[0];
  const MemberChoice chosen =
      ChooseMember(weighed.counts, top.page, MemberExcluded(weighed.excluded), MemberPreference);
  if (chosen.tiedWith >= 0 || HasPage(weighed.pageReadings.otherLetter[top.page], chosen.page)) {
    return std::nullopt;
  }
  Readings against;
  against.list[against.count++] = top;
  for (std::size_t r = 1; r < members.count; ++r) {
    if (rivalry.out[r]) {
      against.list[against.count++] = members.list[r];
    }
  }
  // The runner-up is another page than the one named: the member chosen may be a reading left
  // out above (one that puts a sign inside a word).
  std::size_t runnerUp = 0;
  for (std::size_t r = 1; r < members.count && runnerUp == 0; ++r) {
    runnerUp = rivalry.out[r] && members.list[r].page != chosen.page ? r : 0;
  }
  std::size_t runnerUpAgainst = 0;
  for (std::size_t a = 1; a < against.count && runnerUpAgainst == 0; ++a) {
    runnerUpAgainst = runnerUp > 0 && against.list[a].page == members.list[runnerUp].page ? a : 0;
  }
  Verdict verdict;
  verdict.kind = VerdictKind::CodePage;
  verdict.page = chosen.page;
  verdict.language = Lithuanian;
  verdict.confidence = ShareOfBest(against, 0);
  verdict.runnerUp = runnerUp > 0 ? members.list[runnerUp].page : NoCodePage;
  verdict.runnerUpConfidence = runnerUpAgainst > 0 ? ShareOfBest(against, runnerUpAgainst) : 0;
  verdict.letters = weighed.scores.highLetters[top.page];
  return verdict;
}

// Undecided by the classic weights: the readings as Lithuanian text tell whether the pages that
// read it plausibly read it alike; else the pages a reader could take are named.
Verdict LithuanianUndecided(const Weighed& weighed, const Verdict& lithuanian, bool plain) {
  const Readings members =
      ReadingsOf(weighed.scores, weighed.pageReadings, weighed.excluded, Lithuanian, true);
  if (members.count == 0) {
    return lithuanian;
  }
  const Rivalry rivalry = RivalsOf(weighed, members);
  const Reading& top = members.list[0];
  const std::uint64_t high = weighed.scores.highLetters[top.page];
  if (lithuanian.kind == VerdictKind::NoLetters) {
    return lithuanian;
  }
  if (static_cast<double>(high) >= MinimumLetters && rivalry.oneEntry && rivalry.lettersAgree &&
      plain) {
    if (std::optional<Verdict> decided = DecidedByMembers(weighed, members, rivalry)) {
      return *decided;
    }
  }
  // One that puts signs inside words where the best reads none is named neither as likeliest
  // nor as rival.
  const auto namable = [&](int page) {
    return page < 0 || !rivalry.topReadsWords ||
           SignsInsideWords(weighed.counts, static_cast<CodePageId>(page)) == 0;
  };
  int rival = lithuanian.rival >= 0 ? lithuanian.rival
              : members.count > 1   ? members.list[1].page
                                    : NoCodePage;
  if (!namable(rival)) {
    rival = NoCodePage;
    for (std::size_t r = 1; r < members.count && rival < 0; ++r) {
      rival = rivalry.out[r] ? NoCodePage : members.list[r].page;
    }
  }
  const int likely =
      lithuanian.runnerUp >= 0 && namable(lithuanian.runnerUp) ? lithuanian.runnerUp : top.page;
  Verdict undecided = Undecided(weighed, high, likely,
                                likely == lithuanian.runnerUp ? lithuanian.runnerUpConfidence : 0,
                                rival == likely ? NoCodePage : rival);
  undecided.language = undecided.kind == VerdictKind::CodePage ? undecided.language : Lithuanian;
  return undecided;
}

// ASCII, UTF-8 or a wrong reading saved as UTF-8: what the bytes alone tell of text.
std::optional<Verdict> ByEncoding(const VerdictCounts& counts, const ByteHistogram& histogram) {
  Verdict verdict;
  if (std::all_of(histogram.counts.begin(), histogram.counts.end(),
                  [](std::uint64_t n) { return n == 0; })) {
    verdict.kind = VerdictKind::Ascii;
    verdict.confidence = 100;
    return verdict;
  }
  if (counts.utf8Valid && counts.utf8Sequences > 0) {
    verdict.chain = FindMojibake(WholeCharacters(SampleOf(counts)));
    verdict.kind = verdict.chain.length > 0 ? VerdictKind::Mojibake : VerdictKind::Utf8;
    verdict.confidence = 100;
    verdict.utf8Cut = counts.utf8Cut;
    return verdict;
  }
  return std::nullopt;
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

Verdict DecideVerdict(const VerdictCounts& counts, WordJudgement words) {
  if (LooksBinary(counts)) {
    Verdict binary;
    binary.kind = VerdictKind::Binary;
    return binary;
  }
  const ByteHistogram histogram = HistogramOf(counts);
  if (std::optional<Verdict> verdict = ByEncoding(counts, histogram)) {
    return *verdict;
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
  const std::array<bool, CodePageCount> excluded = ExcludedPages(pageReadings);
  if (lithuanian.kind == VerdictKind::CodePage &&
      !OtherLanguageMayReadBetter(counts.language, static_cast<CodePageId>(lithuanian.page),
                                  Lithuanian, OtherLanguageMargin)) {
    // Decided, and no page can read the text as another language well enough to be named: the
    // weighing below would leave the verdict as it is.
    lithuanian.language = Lithuanian;
    return lithuanian;
  }
  Weighed weighed{counts, pageReadings, excluded, WeighLanguages(counts.language, excluded),
                  {},     words};
  weighed.readings = ReadingsOf(weighed.scores, pageReadings, excluded, -1, false);
  if (weighed.readings.count == 0) {
    return lithuanian;
  }
  if (std::optional<Verdict> other = OtherLanguageVerdict(weighed)) {
    return *other;
  }
  lithuanian.language = Lithuanian;
  if (lithuanian.kind == VerdictKind::CodePage) {
    return lithuanian;
  }
  return LithuanianUndecided(weighed, lithuanian, plain);
}

}  // namespace korvane::core
