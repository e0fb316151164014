#include "verdict/word_evidence.h"

#include "language/word_tables.h"
#include "verdict/character_class.h"

namespace korvane::core {
namespace {

static_assert(WordTableLanguages == LanguageCount,
              "scripts/generate-word-tables.py writes word_tables.h for languages.toml");

// A run longer than this is no word a reader reads (encoded data, a line of signs).
constexpr std::size_t LongestWord = 40;
constexpr std::uint8_t AllLanguages = (1U << LanguageCount) - 1;

constexpr bool IsWordByte(std::uint8_t b) {
  const auto lower = static_cast<std::uint8_t>(b | 0x20U);
  return b >= 0x80 || (lower >= 'a' && lower <= 'z');
}

// One byte of a word as a page reads it.
struct Letter {
  std::uint16_t code = 0;  // lower case; 0 for an edge inside the run (a quote, a sign)
  bool upper = false;
  bool high = false;
  bool cyrillic = false;
};

// A sign of ordinary text (©, °, ², ½) may follow a word ("GIMP®"), and before one ("¾aulys")
// leaves a word no language writes; other signs (Greek as DOS pages use it, currency, math)
// against a letter break the word. A no-break space or soft hyphen splits words as a blank
// does ("Dalis I"); a quote or dash between two letters leaves a word no language writes.
enum class Kind : std::uint8_t { Letter, Space, Edge, TextSign, Sign, Box, NoText };

Kind KindOf(CodePageId page, std::uint8_t b, Letter& letter) {
  if (b < 0x80) {
    letter = {static_cast<std::uint16_t>(b | 0x20U), b < 'a', false, false};
    return Kind::Letter;
  }
  const CharacterClass c = ClassTables[page][b];
  const std::uint16_t character = PageCharacters[page][InputSymbols[b]];
  letter = {};
  if (character == EdgeCharacter) {
    return c == CharacterClass::Space ? Kind::Space : Kind::Edge;
  }
  if (character == NoTextCharacter) {
    return Kind::NoText;
  }
  if (character == SignCharacter) {
    return c == CharacterClass::BoxDrawing ? Kind::Box
           : c == CharacterClass::TextSign ? Kind::TextSign
                                           : Kind::Sign;
  }
  letter = {character, IsUpper(c), true, IsCyrillic(c)};
  return Kind::Letter;
}

// An ASCII letter as 1 to 26, a word's edge as 0.
constexpr std::size_t AsciiIndex(const Letter& letter) {
  return letter.code == 0 ? 0 : letter.code - ('a' - 1U);
}

// Which languages write every trigram of the run that holds a high letter; 0 for none.
std::uint8_t LanguagesOf(std::span<const Letter> run) {
  std::uint8_t languages = AllLanguages;
  const std::size_t padded = run.size() + 2;
  const auto at = [&](std::size_t i) { return i == 0 || i + 1 == padded ? Letter{} : run[i - 1]; };
  for (std::size_t t = 0; t + 2 < padded && languages != 0; ++t) {
    const Letter a = at(t);
    const Letter b = at(t + 1);
    const Letter c = at(t + 2);
    if (a.high || b.high || c.high) {
      languages &= WordTrigrams[WordTrigramSlot(a.code, b.code, c.code)];
    } else {
      languages &= AsciiTrigrams[AsciiIndex(a) * 729U + AsciiIndex(b) * 27U + AsciiIndex(c)];
    }
  }
  return languages;
}

// A capital after a small letter where either is a high byte, or two alphabets in one word.
bool BrokenCase(std::span<const Letter> run) {
  bool latin = false;
  bool cyrillic = false;
  for (std::size_t i = 0; i < run.size(); ++i) {
    latin = latin || !run[i].cyrillic;
    cyrillic = cyrillic || run[i].cyrillic;
    const bool high = run[i].high || (i > 0 && run[i - 1].high);
    if (i > 0 && run[i].upper && !run[i - 1].upper && high) {
      return true;
    }
    // A capital between a capital and a small letter ("UŠpildyti"): no word is written so.
    if (i > 0 && i + 1 < run.size() && run[i].upper && run[i - 1].upper && !run[i + 1].upper &&
        run[i].high) {
      return true;
    }
  }
  return latin && cyrillic;
}

// A letter of none of the languages' alphabets.
constexpr bool IsAlien(const Letter& letter) {
  for (const LetterIndex& letters : LetterIndexes) {
    if (letters[letter.code] != ForeignLetter) {
      return false;
    }
  }
  return true;
}

void JudgeRun(std::span<const Letter> run, WordReading& reading) {
  bool high = false;
  bool alien = false;
  for (const Letter& l : run) {
    high = high || l.high;
    alien = alien || (l.high && IsAlien(l));
  }
  if (!high) {
    return;
  }
  ++reading.words;
  reading.capitalized += run.front().upper ? 1U : 0U;
  if (BrokenCase(run)) {
    ++reading.broken;
    return;
  }
  reading.alien += alien ? 1U : 0U;
  const std::uint8_t languages = LanguagesOf(run);
  reading.read += languages != 0 ? 1U : 0U;
  for (std::size_t l = 0; l < LanguageCount; ++l) {
    reading.known[l] += (languages >> l) & 1U;
  }
}

}  // namespace

void AddHighWords(HighWords& words, std::span<const std::uint8_t> sample, std::size_t from,
                  std::size_t to, bool cutStart, bool cutEnd, std::size_t most) {
  const std::size_t last = words.count + most;
  std::size_t i = from;
  while (i < to && words.count < last && words.count < words.spans.size()) {
    if (!IsWordByte(sample[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool high = false;
    for (; i < to && IsWordByte(sample[i]); ++i) {
      high = high || sample[i] >= 0x80;
    }
    const bool cut = (cutStart && start == from) || (cutEnd && i == to);
    if (high && i - start <= LongestWord && !cut) {
      words.spans[words.count++] = {static_cast<std::uint16_t>(start),
                                    static_cast<std::uint16_t>(i - start)};
    }
  }
}

AsciiWords ReadAsciiWords(std::span<const std::uint8_t> sample, bool cut) {
  AsciiWords ascii;
  std::array<Letter, LongestWord> letters{};
  std::size_t i = 0;
  while (i < sample.size() && ascii.words < MaxJudgedWords) {
    if (!IsWordByte(sample[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool high = false;
    for (; i < sample.size() && IsWordByte(sample[i]); ++i) {
      high = high || sample[i] >= 0x80;
    }
    const std::size_t size = i - start;
    if (high || size < 2 || size > LongestWord || (cut && i == sample.size())) {
      continue;
    }
    for (std::size_t k = 0; k < size; ++k) {
      KindOf(0, sample[start + k], letters[k]);
    }
    const std::uint8_t languages = LanguagesOf(std::span(letters).first(size));
    ++ascii.words;
    for (std::size_t l = 0; l < LanguageCount; ++l) {
      ascii.known[l] += (languages >> l) & 1U;
    }
  }
  return ascii;
}

WordReading ReadWords(std::span<const std::uint8_t> sample, const HighWords& words,
                      CodePageId page) {
  WordReading reading;
  std::array<Letter, LongestWord> letters{};
  std::array<Kind, LongestWord> kinds{};
  for (std::size_t w = 0; w < words.count; ++w) {
    const auto bytes = sample.subspan(words.spans[w].start, words.spans[w].size);
    bool broken = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      kinds[i] = KindOf(page, bytes[i], letters[i]);
      broken = broken || kinds[i] == Kind::NoText;
    }
    // A sign inside a word splits no word: it breaks it, or leaves one no language writes.
    bool clinging = false;
    for (std::size_t i = 0; i < bytes.size() && !broken; ++i) {
      const bool before = i > 0 && kinds[i - 1] == Kind::Letter;
      const bool after = i + 1 < bytes.size() && kinds[i + 1] == Kind::Letter;
      const bool against = before || after;
      broken = (kinds[i] == Kind::TextSign && before && after) ||
               ((kinds[i] == Kind::Sign || kinds[i] == Kind::Box) && against);
      clinging = clinging || (kinds[i] == Kind::TextSign && after) ||
                 (kinds[i] == Kind::Edge && before && after);
    }
    if (broken || clinging) {
      ++reading.words;
      reading.broken += broken ? 1U : 0U;
      continue;
    }
    std::size_t run = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
      if (i == bytes.size() || kinds[i] != Kind::Letter) {
        JudgeRun(std::span(letters).subspan(run, i - run), reading);
        run = i + 1;
      }
    }
  }
  return reading;
}

}  // namespace korvane::core
