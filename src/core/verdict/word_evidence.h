// How a code page reads the words of an input's start that hold bytes above 0x7F, as a reader
// judges a word: letters inside it are evidence; a sign between two letters, box drawing against
// a letter, a capital after a small letter, Latin and Cyrillic in one word, or a control are no
// reading of a word; and a word whose trigrams a language writes (word_tables.h) reads as a word
// of that language.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codepage/code_pages.h"
#include "language/language.h"

namespace korvane::core {

// The most words of the start judged, and of the end: enough for a page or a letter's
// signature, few enough to stay cheap.
inline constexpr std::size_t MaxJudgedWords = 48;
inline constexpr std::size_t MaxEndWords = 16;

// Where the words holding high bytes stand in a sample: runs of ASCII letters and high bytes.
struct HighWords {
  struct Span {
    std::uint16_t start;
    std::uint16_t size;
  };
  std::array<Span, MaxJudgedWords + MaxEndWords> spans{};
  std::size_t count = 0;
};

// Adds the words of sample[from, to), at most most of them; a run at either edge that the input
// goes on past (cutStart, cutEnd) is no word to judge.
void AddHighWords(HighWords& words, std::span<const std::uint8_t> sample, std::size_t from,
                  std::size_t to, bool cutStart, bool cutEnd, std::size_t most);

inline HighWords FindHighWords(std::span<const std::uint8_t> sample, bool cut = false) {
  HighWords words;
  AddHighWords(words, sample, 0, sample.size(), false, cut, MaxJudgedWords);
  return words;
}

struct WordReading {
  std::uint32_t words = 0;        // the words holding a high letter under the page, or broken
  std::uint32_t broken = 0;       // of them, those no reader takes for a word
  std::uint32_t read = 0;         // of them, those some language writes
  std::uint32_t capitalized = 0;  // of them, those with a capital first, as names are
  std::uint32_t alien = 0;  // of them, those with a letter none of the languages writes (ð, ø, ř)
  // For each language, the words it writes.
  std::array<std::uint32_t, LanguageCount> known{};
};

WordReading ReadWords(std::span<const std::uint8_t> sample, const HighWords& words,
                      CodePageId page);

// The words of ASCII letters alone in a sample (of two letters or more, at most
// MaxJudgedWords), and how many of them each language writes: what language the rest of the
// text is in.
struct AsciiWords {
  std::uint32_t words = 0;
  std::array<std::uint32_t, LanguageCount> known{};
};

AsciiWords ReadAsciiWords(std::span<const std::uint8_t> sample, bool cut = false);

constexpr std::uint32_t Unread(const WordReading& reading) {
  return reading.words - reading.read;
}

// There is a word, none is broken, and each reads as a word of some language but for one in ten
// (a name, a word of a language the tables lack) where there are ten or more.
constexpr bool ReadsAsWords(const WordReading& reading) {
  return reading.words > 0 && reading.broken == 0 && Unread(reading) * 10 <= reading.words;
}

}  // namespace korvane::core
