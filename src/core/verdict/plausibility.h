// How plausible a character is as part of Lithuanian text, given what stands beside it: the
// weights the verdict sums for each member code page, in quarters. Lithuanian letters inside
// words count for a page; letters of other alphabets, capitals after small letters, symbols and
// box drawing inside words, and C1 controls count against it.
#pragma once

#include <array>
#include <cstdint>

#include "verdict/character_class.h"
#include "verdict/verdict_counts.h"

namespace korvane::core {

inline constexpr int WeightUnit = 4;

constexpr bool IsAsciiLetter(Neighbour n) {
  return n == Neighbour::Upper || n == Neighbour::Lower;
}

// Where in a word each small letter stands in Lithuanian, in the registry's order
// (ą č ę ė į š ų ū ž): the weight at the end of a word, inside one, at its start, and alone.
// The nasal letters ą ę į ų end words (į also begins them and stands alone as a word); ė, č, ū,
// š and ž sit inside them.
struct PositionWeights {
  int end;
  int inside;
  int start;
  int alone;
};
inline constexpr std::array<PositionWeights, LetterCount / 2> SmallLetterPositions = {{
    {4, 1, -2, -2},   // ą
    {1, 4, 1, -2},    // č
    {4, 1, -2, -2},   // ę
    {3, 4, 0, -2},    // ė
    {4, -3, 4, 4},    // į
    {1, 4, 4, -2},    // š
    {4, -3, -3, -2},  // ų
    {0, 4, 1, -2},    // ū
    {1, 4, 4, -2},    // ž
}};

constexpr int SmallLetterWeight(std::uint8_t letter, Neighbour before, Neighbour after) {
  if (before == Neighbour::Upper && after == Neighbour::Upper) {
    return 0;
  }
  const PositionWeights& weights = SmallLetterPositions[letter - LetterCount / 2];
  const bool wordBefore = before != Neighbour::Separator;
  const bool wordAfter = after != Neighbour::Separator;
  if (wordBefore) {
    return wordAfter ? weights.inside : weights.end;
  }
  return wordAfter ? weights.start : weights.alone;
}

// A single high byte of the given class (and letter, for Lithuanian letters) between the given
// neighbours.
constexpr int CharacterWeight(CharacterClass c, std::uint8_t letter, Neighbour before,
                              Neighbour after) {
  const bool inWord = before != Neighbour::Separator || after != Neighbour::Separator;
  const bool touchesLetter = IsAsciiLetter(before) || IsAsciiLetter(after);
  const bool betweenLetters = IsAsciiLetter(before) && IsAsciiLetter(after);
  switch (c) {
    case CharacterClass::LithuanianLower:
      return SmallLetterWeight(letter, before, after);
    case CharacterClass::LithuanianUpper:
      // A capital after a small letter, or between a capital and a small one, is no Lithuanian.
      if (before == Neighbour::Lower || (before == Neighbour::Upper && after == Neighbour::Lower)) {
        return -4;
      }
      return inWord ? 4 : 0;
    case CharacterClass::LatinUpper:
      return before == Neighbour::Lower ? -6 : -4;
    case CharacterClass::LatinLower:
      return -4;
    case CharacterClass::CyrillicUpper:
    case CharacterClass::CyrillicLower:
      // Russian words in the pages made for both alphabets are text; how the letters of a word
      // go together is judged by pairs.
      return touchesLetter ? -4 : inWord ? 0 : -1;
    case CharacterClass::Punctuation:
      // Quotes and dashes cling to a word on one side, or stand between blanks.
      return betweenLetters ? -2 : touchesLetter ? 2 : 0;
    case CharacterClass::TextSign:
      // A sign may follow a word ("GIMP®"), not start or split one.
      return IsAsciiLetter(after) ? -4 : touchesLetter ? -1 : 0;
    case CharacterClass::MathSign:
      // Between blanks and numbers, as formulas set them; not inside words.
      return touchesLetter ? -6 : 0;
    case CharacterClass::Symbol:
      return touchesLetter ? -6 : -4;
    case CharacterClass::BoxDrawing:
      return betweenLetters ? -6 : touchesLetter ? -2 : 0;
    case CharacterClass::Space:
      return betweenLetters ? -4 : 0;
    case CharacterClass::Control:
      return -8;
    case CharacterClass::Undefined:
    case CharacterClass::Ascii:
      return 0;
  }
  return 0;
}

// Two adjacent high bytes, beyond what each counts alone: alphabets or cases mixed inside a word,
// letters run together with box drawing or symbols.
constexpr int PairWeight(CharacterClass first, CharacterClass second) {
  if (IsLetter(first) && IsLetter(second)) {
    const bool mixedAlphabets = IsCyrillic(first) != IsCyrillic(second);
    const bool capitalAfterSmall = !IsUpper(first) && IsUpper(second);
    return (mixedAlphabets ? -4 : 0) + (capitalAfterSmall ? -4 : 0);
  }
  const bool letterAndBox = (IsLetter(first) && second == CharacterClass::BoxDrawing) ||
                            (first == CharacterClass::BoxDrawing && IsLetter(second));
  const auto isSign = [](CharacterClass c) {
    return c == CharacterClass::Symbol || c == CharacterClass::MathSign;
  };
  const bool letterAndSymbol =
      (IsLetter(first) && isSign(second)) || (isSign(first) && IsLetter(second));
  return letterAndBox ? -4 : letterAndSymbol ? -2 : 0;
}

}  // namespace korvane::core
