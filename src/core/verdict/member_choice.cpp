#include "verdict/member_choice.h"

#include <bit>

#include "verdict/plausibility.h"

namespace korvane::core {
namespace {

constexpr bool IsOneOf(std::uint32_t c, std::initializer_list<std::uint32_t> set) {
  for (const std::uint32_t x : set) {
    if (c == x) {
      return true;
    }
  }
  return false;
}

// „ and the guillemet and inverted marks that open: a blank before, a word after.
constexpr bool Opens(std::uint32_t c) {
  return IsOneOf(c, {0x201E, 0x201A, 0xBF, 0xA1});
}
// “ ” ’ close (Lithuanian opens with „ and closes with “): a word before.
constexpr bool Closes(std::uint32_t c) {
  return IsOneOf(c, {0x201C, 0x201D, 0x2019, 0x2018});
}
constexpr bool IsDash(std::uint32_t c) {
  return c == 0x2013 || c == 0x2014;
}
constexpr bool IsGreek(std::uint32_t c) {
  return c >= 0x370 && c <= 0x3FF;
}
// Accented letters that are words alone: French and Portuguese à, Italian è.
constexpr bool IsOneLetterWord(std::uint32_t c) {
  return c == 0xE0 || c == 0xE8;
}

constexpr bool IsWord(Neighbour n) {
  return n == Neighbour::Upper || n == Neighbour::Lower || n == Neighbour::High;
}

int PunctuationWeight(std::uint32_t c, Neighbour before, Neighbour after) {
  const bool wordBefore = IsWord(before);
  if (Opens(c)) {
    // A quote set apart by blanks is a slip of typing; one before a number set apart is no quote.
    if (wordBefore || after == Neighbour::BlankDigit) {
      return -3;
    }
    return after == Neighbour::Separator ? 0 : 4;
  }
  if (Closes(c)) {
    // “ also opens in English and ” in some hands; only something before it tells.
    return before == Neighbour::Separator ? 0 : 4;
  }
  before = WordSide(before);
  after = WordSide(after);
  if (IsDash(c)) {
    return before == Neighbour::Separator && after == Neighbour::Separator ? 4 : 0;
  }
  return CharacterWeight(CharacterClass::Punctuation, NotALetter, before, after);
}

// Formula signs next to numbers or marks; between blanks only they tell nothing.
int MathSignWeight(Neighbour before, Neighbour after) {
  const bool letterBefore = IsAsciiLetter(before);
  const bool letterAfter = IsAsciiLetter(after);
  if (letterBefore || letterAfter) {
    return letterBefore && letterAfter ? -6 : -2;
  }
  const bool number = before == Neighbour::Mark || before == Neighbour::BlankDigit ||
                      after == Neighbour::Mark || after == Neighbour::BlankDigit;
  return number ? 2 : 0;
}

// Superscripts follow what they raise; § and ¶ come before a number.
int TextSignWeight(std::uint32_t c, Neighbour before, Neighbour after) {
  if (c == 0xB9 || c == 0xB2 || c == 0xB3) {
    return before == Neighbour::Separator ? -2 : 0;
  }
  if (c == 0xA7 || c == 0xB6) {
    return after == Neighbour::BlankDigit || after == Neighbour::Mark ? 1 : -1;
  }
  return IsAsciiLetter(after) ? -4 : IsAsciiLetter(before) ? -1 : 0;
}

int SymbolWeight(std::uint32_t c, Neighbour before, Neighbour after) {
  const bool letterBefore = IsAsciiLetter(before);
  const bool letterAfter = IsAsciiLetter(after);
  if (IsGreek(c)) {
    return letterBefore || letterAfter ? -4 : 1;
  }
  return letterBefore || letterAfter ? -6 : -3;
}

}  // namespace

int MemberWeight(std::uint32_t character, CharacterClass c, Neighbour before, Neighbour after) {
  // At the edge of the input the text may go on: a quote there gets the benefit of the doubt,
  // anything else is read as if a blank stood there.
  if (c == CharacterClass::Punctuation || Opens(character)) {
    if (after == Neighbour::Edge && Opens(character)) {
      return IsWord(before) ? -3 : 1;
    }
    if (before == Neighbour::Edge && Closes(character)) {
      return after == Neighbour::Mark ? 2 : 1;  // “, and ”. close a quotation
    }
  }
  before = before == Neighbour::Edge ? Neighbour::Separator : before;
  after = after == Neighbour::Edge ? Neighbour::Separator : after;
  if (c == CharacterClass::Punctuation || Opens(character)) {  // ¿ and ¡ open as quotes do
    return PunctuationWeight(character, before, after);
  }
  if (c == CharacterClass::MathSign) {
    return MathSignWeight(before, after);
  }
  if (c == CharacterClass::TextSign) {
    return TextSignWeight(character, before, after);
  }
  before = WordSide(before);
  after = WordSide(after);
  const bool wordBefore = before != Neighbour::Separator;
  const bool wordAfter = after != Neighbour::Separator;
  const bool letterBefore = IsAsciiLetter(before);
  const bool letterAfter = IsAsciiLetter(after);
  switch (c) {
    case CharacterClass::LatinLower:
      if (character == 0xAA || character == 0xBA) {  // ª and º follow numbers
        return letterBefore || letterAfter ? -4 : 0;
      }
      if (!wordBefore && !wordAfter) {
        return IsOneLetterWord(character) ? 3 : -4;
      }
      return before == Neighbour::Upper && after == Neighbour::Upper ? -2 : 0;
    case CharacterClass::LatinUpper:
      return before == Neighbour::Lower                                ? -6
             : after == Neighbour::Lower && before == Neighbour::Upper ? -2
                                                                       : 0;
    case CharacterClass::CyrillicUpper:
    case CharacterClass::CyrillicLower:
      if (letterBefore || letterAfter) {
        return -6;
      }
      return before == Neighbour::High && after == Neighbour::High   ? 3
             : before == Neighbour::High || after == Neighbour::High ? 2
                                                                     : -1;
    case CharacterClass::Symbol:
      return SymbolWeight(character, before, after);
    case CharacterClass::BoxDrawing:
      return letterBefore && letterAfter ? -6 : letterBefore || letterAfter ? -2 : 1;
    case CharacterClass::Space:
      if (character == 0xAD) {  // a soft hyphen belongs inside a word
        return wordBefore && wordAfter ? 2 : -2;
      }
      return letterBefore && letterAfter ? -4 : 0;
    case CharacterClass::Control:
      return -8;
    case CharacterClass::Punctuation:  // weighed above, with the marks beside them
    case CharacterClass::TextSign:
    case CharacterClass::MathSign:
    case CharacterClass::LithuanianUpper:
    case CharacterClass::LithuanianLower:
    case CharacterClass::Undefined:
    case CharacterClass::Ascii:
      return 0;
  }
  return 0;
}

namespace {

// Two adjacent high bytes: what the verdict counts against a pair, and Cyrillic runs for text.
constexpr int MemberPairWeight(CharacterClass first, CharacterClass second) {
  return PairWeight(first, second) + (IsCyrillic(first) && IsCyrillic(second) ? 2 : 0);
}

long MemberScore(const VerdictCounts& counts, CodePageId page) {
  long score = 0;
  const HighByteSet& differing = DifferingBytes[page];
  for (std::size_t b = 0; b < 128; ++b) {
    if (!differing[b] || !HoldsHighByte(counts, b)) {
      continue;
    }
    const std::uint32_t character = CodePageTables[page][b + 0x80];
    const CharacterClass c = ClassTables[page][b + 0x80];
    for (std::uint64_t held = counts.heldContexts[b]; held != 0; held &= held - 1) {
      const auto context = static_cast<std::size_t>(std::countr_zero(held));
      const std::uint64_t n = counts.contexts[b][context];
      if (n != 0) {
        score += MemberWeight(character, c, static_cast<Neighbour>(context / NeighbourCount),
                              static_cast<Neighbour>(context % NeighbourCount)) *
                 static_cast<long>(n);
      }
    }
  }
  // Pairs of bytes every member reads alike weigh the same under each, and so cancel.
  for (unsigned rows = PairRowsOf(counts, page); rows != 0; rows &= rows - 1) {
    const auto first = static_cast<std::size_t>(std::countr_zero(rows));
    for (std::size_t second = 0; second < CharacterClassCount; ++second) {
      const std::uint64_t n = counts.pairs[page][first * CharacterClassCount + second];
      if (n != 0) {
        score += MemberPairWeight(static_cast<CharacterClass>(first),
                                  static_cast<CharacterClass>(second)) *
                 static_cast<long>(n);
      }
    }
  }
  return score;
}

}  // namespace

namespace {

// Whether two members read a byte present as different letters: a lone letter of another
// alphabet inside a word ("naïve" or "naŗve") is no proof of either.
bool DifferAsLetters(const VerdictCounts& counts, CodePageId a, CodePageId b) {
  for (std::size_t byte = 0; byte < 128; ++byte) {
    if (!DifferingBytes[a][byte] || !HoldsHighByte(counts, byte) ||
        CodePageTables[a][byte + 0x80] == CodePageTables[b][byte + 0x80]) {
      continue;
    }
    std::uint64_t n = 0;
    for (const std::uint64_t m : counts.contexts[byte]) {
      n += m;
    }
    if (n > 0 && IsLetter(ClassTables[a][byte + 0x80]) && IsLetter(ClassTables[b][byte + 0x80])) {
      return true;
    }
  }
  return false;
}

}  // namespace

MemberChoice ChooseMember(const VerdictCounts& counts, CodePageId page,
                          const std::array<bool, MemberPageCount>& excluded,
                          const std::array<CodePageId, MemberPageCount>& preference) {
  MemberChoice choice{page, -1};
  std::array<long, MemberPageCount> scores{};
  long best = 0;
  bool any = false;
  for (const CodePageId member : preference) {
    if (CodePages[member].entry != CodePages[page].entry || excluded[member]) {
      continue;
    }
    scores[member] = MemberScore(counts, member);
    if (!any || scores[member] > best) {
      choice.page = member;
      best = scores[member];
      any = true;
    }
  }
  for (const CodePageId member : preference) {
    if (member != choice.page && CodePages[member].entry == CodePages[page].entry &&
        !excluded[member] && scores[member] == best &&
        DifferAsLetters(counts, choice.page, member)) {
      choice.tiedWith = member;
      break;
    }
  }
  return choice;
}

}  // namespace korvane::core
