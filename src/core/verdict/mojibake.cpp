#include "verdict/mojibake.h"

#include <algorithm>
#include <limits>

#include "codepage/codec_tables.h"
#include "codepage/common_member.h"
#include "codepage/utf8_rules.h"
#include "language/language.h"

namespace korvane::core {
namespace {

// The pages a Lithuanian text was read as, and those UTF-8 was read as.
constexpr std::array<CodePageId, 4> LegacyReadings = {Cp437, Cp850, Windows1252, Iso8859_1};
constexpr std::array<CodePageId, 6> Utf8Readings = {Windows1252, Iso8859_1, Windows1257,
                                                    Cp775,       Cp437,     Cp850};
// A repair must read this much better, in eighths of a nat, and be Lithuanian or another
// language by its own letters.
constexpr std::int64_t RepairMargin = 64;

// A fixed-size run of values, on the stack: the search allocates nothing.
template <typename Value>
class Run {
 public:
  void clear() { size_ = 0; }
  bool push_back(Value value) {
    if (size_ == values_.size()) {
      return false;
    }
    values_[size_++] = value;
    return true;
  }
  const Value* begin() const { return values_.data(); }
  const Value* end() const { return values_.data() + size_; }

 private:
  std::array<Value, MojibakeSampleLimit> values_;  // read only below size_
  std::size_t size_ = 0;
};

using Text = Run<std::uint32_t>;
using Bytes = Run<std::uint8_t>;

// The characters of valid UTF-8; false for anything else. A sample cut from a longer text may
// start or end inside a character, and so may a reading of it undone: up to three continuation
// bytes at the start are skipped, and a lead byte at the end with too few after it ends the
// text.
template <typename Source>
bool DecodeUtf8(const Source& source, Text& text) {
  const std::span<const std::uint8_t> bytes(source.begin(), source.end());
  text.clear();
  std::size_t first = 0;
  while (first < 3 && first < bytes.size() && IsUtf8Continuation(bytes[first])) {
    ++first;
  }
  for (std::size_t i = first; i < bytes.size();) {
    const Utf8Read read = ReadUtf8(bytes.subspan(i));
    if (read.length < 0) {
      return true;  // cut at the end
    }
    if (read.length == 0 || !text.push_back(read.character)) {
      return false;
    }
    i += static_cast<std::size_t>(read.length);
  }
  return true;
}

// The bytes a wrong reading in the page was made of, when it has every character.
bool EncodeExactly(const Text& text, CodePageId page, Bytes& bytes) {
  bytes.clear();
  for (const std::uint32_t c : text) {
    const int b = ByteOfReading(page, c);
    if (b < 0) {
      return false;
    }
    if (!bytes.push_back(static_cast<std::uint8_t>(b))) {
      return false;
    }
  }
  return true;
}

bool DecodeExactly(const Bytes& bytes, CodePageId page, Text& text) {
  text.clear();
  for (const std::uint8_t b : bytes) {
    const std::uint32_t c = CodePageTables[page][b];
    if (c == UndefinedCharacter) {
      return false;
    }
    if (!text.push_back(c)) {
      return false;
    }
  }
  return true;
}

bool HasMultiByte(const Bytes& bytes) {
  for (const std::uint8_t b : bytes) {
    if (b >= 0x80) {
      return true;
    }
  }
  return false;
}

// What a character is for every language alike, as PageCharacters says it of a page's byte: a
// word's edge (ASCII other than letters too), a sign, a letter no text holds, or a letter in
// lower case.
std::uint16_t FormOf(std::uint32_t c) {
  if (c < 0x80) {
    const std::uint32_t lower = c | 0x20U;
    return lower >= 'a' && lower <= 'z' ? static_cast<std::uint16_t>(lower) : EdgeCharacter;
  }
  const CharacterClass kind = ClassOfCharacter(c);
  if (kind == CharacterClass::Space || kind == CharacterClass::Punctuation) {
    return EdgeCharacter;
  }
  if (kind == CharacterClass::Control || kind == CharacterClass::Undefined) {
    return NoTextCharacter;
  }
  if (!IsLetter(kind)) {
    return SignCharacter;
  }
  const std::uint32_t lower = LowerCase(c);
  return lower < 0x500 ? static_cast<std::uint16_t>(lower) : NoTextCharacter;
}

// A Lithuanian text quoting a neighbour holds letters of its own that are the neighbour's:
// Latvian and Polish, which the member pages write too.
bool MemberLanguage(LanguageId language) {
  return language == Lithuanian || language == Latvian || language == Polish;
}

// Whether nine in ten of the text's letters above ASCII are letters of Lithuanian, Latvian or
// Polish; asked only of a text that reads best as one of them without being all its letters.
bool MemberLettersOwn(const Text& text, const Run<std::uint16_t>& forms) {
  std::uint64_t high = 0;
  std::uint64_t foreign = 0;
  const std::uint16_t* form = forms.begin();
  for (const std::uint32_t c : text) {
    const std::uint16_t f = *form++;
    if (c < 0x80) {
      continue;
    }
    bool letter = false;
    bool own = false;
    for (const LanguageId language : {Lithuanian, Latvian, Polish}) {
      const std::uint8_t symbol = LanguageSymbol(LetterIndexes[language], f);
      letter = letter || symbol != 0;
      own = own || (symbol != 0 && symbol != ForeignLetter && symbol != Sign);
    }
    high += letter ? 1U : 0U;
    foreign += letter && !own ? 1U : 0U;
  }
  return high > 0 && foreign * 10 <= high;
}

struct Reading {
  std::int64_t score = std::numeric_limits<std::int64_t>::min();
  LanguageId language = Lithuanian;
  bool ownLetters = false;
};

// The language the text reads best as, and whether its letters above ASCII are that
// language's own (nine in ten of them at least, and some there). Each character's form is
// found once, each language's symbol for it looked up.
Reading Read(const Text& text) {
  Run<std::uint16_t> forms;
  for (const std::uint32_t c : text) {
    forms.push_back(FormOf(c));
  }
  Reading best;
  for (LanguageId language = 0; language < LanguageCount; ++language) {
    const LetterIndex& letters = LetterIndexes[language];
    const auto& follows = LanguageTables[language].follows;
    std::int64_t score = 0;
    std::uint64_t high = 0;
    std::uint64_t foreign = 0;
    std::uint8_t previous = 0;
    const std::uint16_t* form = forms.begin();
    for (const std::uint32_t c : text) {
      const std::uint8_t symbol = LanguageSymbol(letters, *form++);
      if (previous != 0 || symbol != 0) {
        score += follows[previous][symbol];
      }
      if (c >= 0x80 && symbol != 0) {
        ++high;
        foreign += symbol == ForeignLetter || symbol == Sign ? 1U : 0U;
      }
      previous = symbol;
    }
    if (score > best.score) {
      best = {score, language, high > 0 && foreign * 10 <= high};
    }
  }
  if (!best.ownLetters && MemberLanguage(best.language)) {
    best.ownLetters = MemberLettersOwn(text, forms);
  }
  return best;
}

struct Candidate {
  MojibakeChain chain;
  std::int64_t score = std::numeric_limits<std::int64_t>::min();
};

// A C1 control is no character of any text: a reading undone into one is not the text's.
bool HasC1Control(const Text& text) {
  return std::any_of(text.begin(), text.end(),
                     [](std::uint32_t c) { return c >= 0x80 && c <= 0x9F; });
}

void Consider(const Text& text, const MojibakeChain& chain, bool lithuanianOnly, Candidate& best) {
  if (HasC1Control(text)) {
    return;
  }
  const Reading reading = Read(text);
  if (reading.ownLetters && (!lithuanianOnly || reading.language == Lithuanian) &&
      reading.score > best.score) {
    best = {chain, reading.score};
  }
}

}  // namespace

MojibakeChain FindMojibake(std::span<const std::uint8_t> utf8) {
  Text text;
  if (!DecodeUtf8(utf8, text)) {
    return {};
  }
  Candidate best;
  Bytes bytes;
  Bytes again;
  Text repaired;
  Text twice;
  for (const CodePageId read : Utf8Readings) {
    if (!EncodeExactly(text, read, bytes) || !HasMultiByte(bytes) || !DecodeUtf8(bytes, repaired)) {
      continue;
    }
    Consider(repaired, {{Utf8InChain, read, 0}, 2}, false, best);
    for (const CodePageId first : Utf8Readings) {
      if (EncodeExactly(repaired, first, again) && HasMultiByte(again) &&
          DecodeUtf8(again, twice)) {
        Consider(twice, {{Utf8InChain, first, read}, 3}, false, best);
      }
    }
  }
  for (const CodePageId read : LegacyReadings) {
    if (!EncodeExactly(text, read, bytes) || !HasMultiByte(bytes)) {
      continue;
    }
    // Read as Windows-1252, a file was most likely Windows-1257, written on Windows too: where
    // the two Baltic pages read what the search sees alike, that one is tried first and kept,
    // as ISO-8859-13 would turn its signs past that into controls.
    if (read == Windows1252 && DecodeExactly(bytes, Windows1257, repaired)) {
      Consider(repaired, {{Windows1257, read, 0}, 2}, true, best);
    }
    for (const CodePageId member : MemberPreference) {
      if (DecodeExactly(bytes, member, repaired)) {
        Consider(repaired, {{member, read, 0}, 2}, true, best);
      }
    }
  }
  // How the text reads as it is matters only against a reading undone: most UTF-8 is no wrong
  // reading of anything, and is read once or not at all.
  if (best.chain.length == 0 || best.score < Read(text).score + RepairMargin) {
    return {};
  }
  return best.chain;
}

}  // namespace korvane::core
