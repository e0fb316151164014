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

// Whether the page reads the high bytes as Lithuanian words, with at least so many letters of
// so many kinds where it reads otherwise than the page other.
bool ReadsLithuanianWords(const VerdictCounts& counts, const LanguageScores& scores,
                          CodePageId page, CodePageId other, std::uint64_t minimumLetters,
                          std::size_t minimumDistinct) {
  const std::uint64_t high = scores.highLetters[page];
  const std::uint64_t against =
      scores.foreignHighLetters[page][Lithuanian] + SignWeight * scores.signsBesideLetters[page];
  if (high < minimumLetters || against * ForeignShare > high ||
      DistinctLetters(counts, page) < minimumDistinct) {
    return false;
  }
  const Plausibility weighed = Weigh(counts, page, other);
  return weighed.letters >= static_cast<std::int64_t>(minimumLetters) &&
         weighed.doubt * DoubtShare <= weighed.letters * WeightUnit;
}

// How a page reads the high bytes as words of a Western language: its accented letters, and what
// breaks a word.
struct WordShape {
  std::uint64_t letters = 0;
  std::uint64_t broken = 0;   // a capital after a small letter, a sign or control inside a word
  std::uint64_t foreign = 0;  // letters of other alphabets, or Latin beyond Latin-1
  std::uint64_t marks = 0;    // quotes, dashes, spaces and signs where text has them
};

// The accented letters English words take from French, Spanish and German ("café", "façade",
// "naïve", "señor", "Müller"); not the Nordic, Icelandic and Portuguese ones, which
// the Baltic and Central European letters become in a Western page ("ø" for "ų", "ð" for "š").
constexpr bool IsWesternLetter(std::uint32_t c) {
  const std::uint32_t lower = c >= 0xC0 && c <= 0xDE ? c + 0x20 : c;
  switch (lower) {
    case 0xE0:  // à
    case 0xE1:  // á
    case 0xE2:  // â
    case 0xE4:  // ä
    case 0xE7:  // ç
    case 0xE8:  // è
    case 0xE9:  // é
    case 0xEA:  // ê
    case 0xEB:  // ë
    case 0xED:  // í
    case 0xEE:  // î
    case 0xEF:  // ï
    case 0xF1:  // ñ
    case 0xF3:  // ó
    case 0xF4:  // ô
    case 0xF6:  // ö
    case 0xFA:  // ú
    case 0xFB:  // û
    case 0xFC:  // ü
      return true;
    default:
      return false;
  }
}

std::uint64_t Occurrences(const VerdictCounts& counts, std::size_t b) {
  std::uint64_t n = 0;
  for (std::uint64_t held = counts.heldContexts[b]; held != 0; held &= held - 1) {
    n += counts.contexts[b][static_cast<std::size_t>(std::countr_zero(held))];
  }
  return n;
}

WordShape ShapeOf(const VerdictCounts& counts, CodePageId page) {
  WordShape shape;
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::uint64_t bits = counts.highBytes[half]; bits != 0; bits &= bits - 1) {
      const std::size_t b = 64 * half + static_cast<std::size_t>(std::countr_zero(bits));
      const CharacterClass c = ClassTables[page][b + 0x80];
      const std::uint32_t character = CodePageTables[page][b + 0x80];
      if (c == CharacterClass::Space) {
        shape.marks += Occurrences(counts, b);
        continue;
      }
      // Inside a word an apostrophe or a dash may stand ("you’re", "well–known"), an opening
      // quote or a dagger may not ("caf‚", "fa‡ade").
      const bool joins = character == 0x2019 || character == 0x2018 ||
                         (character >= 0x2010 && character <= 0x2014);
      const bool opens = character == 0x201A || character == 0x201E;
      const bool closes =
          character == 0x201C || character == 0x201D || character == 0x2019 || character == 0x2018;
      for (std::uint64_t held = counts.heldContexts[b]; held != 0; held &= held - 1) {
        const auto context = static_cast<std::size_t>(std::countr_zero(held));
        const std::uint64_t n = counts.contexts[b][context];
        const Neighbour before = WordSide(static_cast<Neighbour>(context / NeighbourCount));
        const Neighbour after = WordSide(static_cast<Neighbour>(context % NeighbourCount));
        // A high byte beside one may be a letter of the word: a sign there splits it.
        const bool letterBefore = IsAsciiLetter(before) || before == Neighbour::High;
        const bool letterAfter = IsAsciiLetter(after) || after == Neighbour::High;
        // Three high bytes in a row, which no accented English word has, or a control.
        if ((before == Neighbour::High && after == Neighbour::High) ||
            c == CharacterClass::Control || c == CharacterClass::Undefined) {
          shape.broken += n;
        } else if (c == CharacterClass::Punctuation) {
          // An opening quote stands before a word, a closing one after it; neither alone.
          const bool quote = opens || closes;
          const bool broken = (letterBefore && letterAfter && !joins) ||
                              (opens && (letterBefore || !letterAfter)) ||
                              (quote && !letterBefore && !letterAfter);
          (broken ? shape.broken : shape.marks) += n;
        } else if (IsLetter(c)) {
          // A capital after a small letter, or a small one before a capital ("äSluoksnis").
          const bool capitalAfterSmall =
              IsUpper(c) ? before == Neighbour::Lower : after == Neighbour::Upper;
          // Alone, only "à" is a word ("à la carte").
          const bool alone =
              before == Neighbour::Separator && after == Neighbour::Separator && character != 0xE0;
          // Cyrillic joined to Latin letters in one word ("cafй").
          const bool mixed = IsCyrillic(c) && (IsAsciiLetter(before) || IsAsciiLetter(after));
          const bool ok = !capitalAfterSmall && !alone && !mixed;
          shape.broken += ok ? 0 : n;
          (IsWesternLetter(character) ? shape.letters : shape.foreign) += ok ? n : 0;
        } else if (c == CharacterClass::TextSign) {
          // After a word ("GIMP®", "5°") a sign is text; before or inside one it is not.
          (letterAfter ? shape.broken : shape.marks) += n;
        } else {
          shape.broken += letterBefore || letterAfter ? n : 0;
        }
      }
    }
  }
  return shape;
}

// Whether a page reads the high bytes as the letters of a language the verdict knows other than
// English (which has none), unbroken.
bool OtherLanguageWords(const LanguageScores& scores, const WordShape& shape, CodePageId page) {
  const std::uint64_t high = scores.highLetters[page];
  if (shape.broken > 0 || high == 0) {
    return false;
  }
  for (LanguageId language = 0; language < LanguageCount; ++language) {
    if (language != English && scores.foreignHighLetters[page][language] * ForeignShare <= high) {
      return true;
    }
  }
  return false;
}

// Nothing a reader would not take: the bytes may be letters of words, spaces or punctuation.
constexpr bool IsPlausible(const WordShape& shape) {
  return shape.broken == 0 && shape.foreign == 0;
}

// The Western pages, in the order English is written in them.
constexpr std::array<CodePageId, 4> EnglishPages = {Windows1252, Iso8859_1, Cp437, Cp850};

// What each broken word or letter of another alphabet costs a reading, in eighths of a nat.
constexpr double BrokenWordCost = 24;
constexpr std::uint64_t MinimumWesternLetters = 2;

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
                             OtherReading(scores, readings, excluded, page, language),
                             MinimumWordLetters, MinimumDistinctLetters) &&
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

namespace korvane::core {

std::optional<Verdict> WesternWordsVerdict(const VerdictCounts& counts,
                                           const LanguageScores& scores,
                                           const PageReadings& readings,
                                           const std::array<bool, CodePageCount>& excluded,
                                           LanguageId language) {
  if (language != English) {
    return std::nullopt;
  }
  const auto& pages = EnglishPages;
  // A page reading the high bytes as words, or else as marks only (quotes, dashes).
  int found = NoCodePage;
  bool marksOnly = false;
  for (const bool marks : {false, true}) {
    for (const CodePageId page : pages) {
      if (!excluded[page] && found < 0) {
        const WordShape shape = ShapeOf(counts, page);
        const bool reads =
            marks ? shape.letters == 0 && shape.marks > 0 : shape.letters >= MinimumWesternLetters;
        found = IsPlausible(shape) && reads ? page : NoCodePage;
        marksOnly = marks;
      }
    }
  }
  if (found < 0) {
    return std::nullopt;
  }
  const auto top = static_cast<CodePageId>(found);
  double sum = 0;
  int runnerUp = NoCodePage;
  double runnerUpWeight = 0;
  PageSet counted = 0;
  for (CodePageId page = 0; page < CodePageCount; ++page) {
    if (excluded[page] || HasPage(readings.same[top], page) || HasPage(counted, page)) {
      continue;
    }
    counted |= readings.same[page];
    const WordShape shape = ShapeOf(counts, page);
    // Another reading of the bytes as marks, or of marks as letters: the shape cannot tell.
    if (IsPlausible(shape) && (shape.letters == 0 || marksOnly)) {
      return std::nullopt;
    }
    // A reading of them as the letters of a language the verdict knows, in words' shapes
    // ("Rīga", "Jānis" in Windows-1257, "Rîga", "Jânis" in Windows-1252), or as Lithuanian
    // words, as an English page's menus may hold.
    const bool otherWords =
        OtherLanguageWords(scores, shape, page) ||
        (IsMemberPage(page) && ReadsLithuanianWords(counts, scores, page, top, 1, 1));
    if (marksOnly && otherWords) {
      return std::nullopt;
    }
    // Another reading of the letters as words: the shape cannot tell, and the two are named.
    if (HasPage(readings.otherLetter[top], page) && (IsPlausible(shape) || otherWords)) {
      Verdict unclear;
      unclear.kind = VerdictKind::Unclear;
      unclear.runnerUp = top;
      unclear.rival = page;
      unclear.language = static_cast<int>(language);
      unclear.letters = ShapeOf(counts, top).letters;
      return unclear;
    }
    // The language cannot tell readings whose letters it lacks: the words' shapes do.
    const auto cost = static_cast<double>(shape.broken + shape.foreign) * BrokenWordCost;
    const double weight = std::exp(-cost / Temperature);
    sum += weight;
    if (weight > runnerUpWeight) {
      runnerUp = page;
      runnerUpWeight = weight;
    }
  }
  Verdict verdict;
  verdict.kind = VerdictKind::CodePage;
  verdict.page = top;
  verdict.language = static_cast<int>(language);
  verdict.confidence = static_cast<unsigned>(std::floor(100.0 / (1.0 + sum)));
  verdict.runnerUp = runnerUp;
  verdict.runnerUpConfidence =
      static_cast<unsigned>(std::floor(100.0 * runnerUpWeight / (1.0 + sum)));
  verdict.letters = ShapeOf(counts, top).letters;
  return verdict;
}

}  // namespace korvane::core
