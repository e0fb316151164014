// The words of an input as a reader judges them under each page, and what they decide: a short
// note or a long letter with one or two letters above 0x7F is decided where exactly one reading
// makes words of them; where none does, a short input is too short and a long one has too few
// letters, and neither names as its likeliest page a reading that breaks a word.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "codepage/code_pages.h"
#include "codepage/codec_tables.h"
#include "language/language.h"
#include "verdict/verdict.h"
#include "verdict/verdict_counts.h"
#include "verdict/word_evidence.h"
#include "verdict_input.h"

namespace korvane::core {
namespace {

using korvane_test::Bytes;
using korvane_test::Encode;

Verdict Decide(std::string_view bytes) {
  const auto counts = std::make_unique<VerdictCounts>();
  FeedVerdict(*counts, Bytes(bytes));
  FinishVerdictCounts(*counts);
  return DecideVerdict(*counts);
}

WordReading Read(std::string_view bytes, CodePageId page) {
  return ReadWords(Bytes(bytes), FindHighWords(Bytes(bytes)), page);
}

// A letter of a word's language inside it is read; a sign between letters, box drawing against
// one, a capital after a small letter or two alphabets in one word break it; a letter of no
// language the tables know, or a quote between two letters, leaves a word no language writes.
TEST(WordEvidence, EachWordIsJudgedAsAReaderJudgesIt) {
  struct Row {
    std::string_view bytes;
    CodePageId page;
    std::uint32_t words;
    std::uint32_t broken;
    std::uint32_t read;
  };
  const std::string spalvu = Encode("Spalvų paletė", Windows1257);
  const std::string numatytasias = Encode("Numatytąsias nustatymas", Windows1257);
  const std::string perdengimu = Encode("perdengimų", Cp774);
  const std::array<Row, 11> rows{{
      {spalvu, Windows1257, 2, 0, 2},        // Spalvų paletė
      {spalvu, Iso8859_4, 2, 0, 0},          // Spalvø paletë: letters of no language here
      {spalvu, Cp850, 1, 1, 0},              // Spalv° paletÙ: a capital after small letters
      {numatytasias, Cp866, 1, 1, 0},        // Numatytрsias: two alphabets in a word
      {numatytasias, Cp437, 1, 1, 0},        // Numatytαsias: a sign between letters
      {numatytasias, Windows1257, 1, 0, 1},  // Numatytąsias
      {perdengimu, Cp771, 1, 1, 0},          // perdengim╓: box drawing in a word
      {perdengimu, Cp774, 1, 0, 1},
      {"t\x82k", Windows1257, 1, 0, 0},  // t‚k: a quote between letters
      {"\xBE"
       "aulys",
       Windows1252, 1, 0, 0},  // ¾aulys: a sign of text before a word
      {"\xBE"
       "aulys",
       Cp850, 1, 1, 0},  // ¥aulys: a currency sign against a letter
  }};
  for (const Row& row : rows) {
    const WordReading reading = Read(row.bytes, row.page);
    EXPECT_EQ(reading.words, row.words) << row.bytes << " in " << CodePages[row.page].name;
    EXPECT_EQ(reading.broken, row.broken) << row.bytes << " in " << CodePages[row.page].name;
    EXPECT_EQ(reading.read, row.read) << row.bytes << " in " << CodePages[row.page].name;
  }
  // A sign of ordinary text may follow a word: "GIMP®" is no broken word, and no word to judge.
  EXPECT_EQ(Read("GIMP\xAE ir", Windows1257).words, 0U);
}

constexpr std::string_view Letter =
    "Dear Ruth, thank you for the parcel you sent in May. The books arrived in good order and "
    "the children have started reading them already; the atlas is a favourite. We will write "
    "again when the term is over and tell you how the garden has grown this year.\n\nWith best "
    "wishes,\n";

// Two letters in a note, one name under a long English letter: decided where only one reading
// makes words of them, in the page the bytes were written in (or a member reading them alike).
TEST(WordEvidence, OneOrTwoLettersDecideWhereOneReadingMakesWords) {
  struct Row {
    std::string text;
    CodePageId page;
    CodePageId named;
    LanguageId language;
  };
  const std::array<Row, 6> rows{{
      {"Atverkite meniu Spalvų paletė\n", Windows1257, Iso8859_13, Lithuanian},
      {"Atverkite meniu Spalvų paletė\n", Cp775, Cp775, Lithuanian},
      {"Pasirinkite Numatytąsias nustatymas\n", Cp775, Cp775, Lithuanian},
      {"Pasirinkite Numatytąsias nustatymas\n", Windows1257, Iso8859_13, Lithuanian},
      {std::string(Letter) + "Vytautas Šaulys\n", Windows1257, Iso8859_13, Lithuanian},
      // ISO-8859-4 reads the name as "žaulys": a name's capital made small.
      {std::string(Letter) + "Vytautas Šaulys\n", Cp775, Cp775, Lithuanian},
  }};
  for (const Row& row : rows) {
    const Verdict verdict = Decide(Encode(row.text, row.page));
    EXPECT_EQ(verdict.kind, VerdictKind::CodePage) << row.text << CodePages[row.page].name;
    EXPECT_EQ(verdict.page, row.named) << row.text << CodePages[row.page].name;
    EXPECT_EQ(verdict.language, row.language) << row.text << CodePages[row.page].name;
  }
}

// A name signed under a letter longer than the start the verdict keeps is read in the input's
// end, which the counts keep alike whatever pieces the input comes in.
TEST(WordEvidence, ANameAtTheEndOfALongLetterIsReadThere) {
  std::string letter;
  while (letter.size() < 5000) {
    letter += Letter;
  }
  const std::string signed775 = Encode(letter + "Vytautas Šaulys\n", Cp775);
  const auto whole = std::make_unique<VerdictCounts>();
  FeedVerdict(*whole, Bytes(signed775));
  FinishVerdictCounts(*whole);
  const Verdict verdict = DecideVerdict(*whole);
  EXPECT_EQ(verdict.kind, VerdictKind::CodePage);
  EXPECT_EQ(verdict.page, Cp775);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
    const auto pieces = std::make_unique<VerdictCounts>();
    for (std::size_t at = 0; at < signed775.size(); at += piece) {
      FeedVerdict(*pieces, Bytes(std::string_view(signed775).substr(at, piece)));
    }
    FinishVerdictCounts(*pieces);
    EXPECT_TRUE(pieces->end == whole->end) << piece;
    EXPECT_EQ(pieces->endSize, whole->endSize) << piece;
    EXPECT_EQ(DecideVerdict(*pieces).page, Cp775) << piece;
  }
  // The end is of the bytes past the start only: a letter the start holds whole keeps none.
  const auto shortLetter = std::make_unique<VerdictCounts>();
  FeedVerdict(*shortLetter, Bytes(Encode(std::string(Letter) + "Vytautas Šaulys\n", Cp775)));
  EXPECT_EQ(shortLetter->endSize, 0U);
}

// Letters that make no word in any reading: a short input is too short, a long one has too few
// letters; the likeliest page named, if any, breaks none of its words.
TEST(WordEvidence, TooShortOnlyForShortInputsAndNoBrokenRunnerUp) {
  const std::string note = Encode("Labas, šq žx.\n", Windows1257);
  const Verdict shortNote = Decide(note);
  EXPECT_EQ(shortNote.kind, VerdictKind::TooShort);
  const std::string letter = std::string(Letter) + Encode("Regards, Xšq Žxw\n", Windows1257);
  ASSERT_GE(letter.size(), 256U);
  const Verdict longLetter = Decide(letter);
  EXPECT_EQ(longLetter.kind, VerdictKind::TooFewLetters);
  const std::array<std::pair<const Verdict*, const std::string*>, 2> judged{
      {{&shortNote, &note}, {&longLetter, &letter}}};
  for (const auto& [verdict, bytes] : judged) {
    for (const int page : {verdict->runnerUp, verdict->rival}) {
      if (page >= 0) {
        EXPECT_EQ(Read(*bytes, static_cast<CodePageId>(page)).broken, 0U)
            << CodePages[static_cast<std::size_t>(page)].name;
      }
    }
  }
}

}  // namespace
}  // namespace korvane::core
