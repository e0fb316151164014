// The verdict's thresholds at their edges: for each constant that decides a verdict, a short text
// on each side of it, encoded here in a page, and the verdict that changes exactly there. The
// texts were chosen where the quantity compared is at the edge or one step from it (a confidence
// of 79 and of 80, a margin of 31 and of 32 eighths of a nat), so moving any of the constants
// turns one of the rows.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "codepage/code_pages.h"
#include "codepage/codec_tables.h"
#include "convert/undo_readings.h"
#include "language/language.h"
#include "verdict/mojibake.h"
#include "verdict/verdict.h"
#include "verdict/verdict_counts.h"
#include "verdict_input.h"

namespace {

using korvane_test::Bytes;
using korvane_test::Encode;

using korvane::core::CodePageId;
using korvane::core::NoCodePage;
using korvane::core::NoLanguage;
using korvane::core::VerdictKind;
namespace core = korvane::core;

// The letter counts' verdict alone, as their thresholds make it: the words of an input the
// counts leave open are judged after them (word_evidence_test.cpp).
core::Verdict Decide(std::string_view bytes, core::WordJudgement words = core::WordJudgement::Off) {
  const auto counts = std::make_unique<core::VerdictCounts>();
  core::FeedVerdict(*counts, Bytes(bytes));
  core::FinishVerdictCounts(*counts);
  return core::DecideVerdict(*counts, words);
}

struct Row {
  std::string_view text;  // UTF-8
  CodePageId page;        // what it is encoded in
  VerdictKind kind;
  int named;  // the page of a code page verdict, else the most likely page
  int language;
  unsigned confidence;  // of the page named, or of the most likely one
};

void ExpectRows(std::span<const Row> rows) {
  for (const Row& row : rows) {
    const core::Verdict verdict = Decide(Encode(row.text, row.page));
    const std::string label =
        std::string(row.text) + " in " + std::string(core::CodePages[row.page].name);
    EXPECT_EQ(verdict.kind, row.kind) << label;
    if (row.kind == VerdictKind::CodePage) {
      EXPECT_EQ(verdict.page, row.named) << label;
      EXPECT_EQ(verdict.confidence, row.confidence) << label;
    } else {
      EXPECT_EQ(verdict.page, NoCodePage) << label;
      EXPECT_EQ(verdict.runnerUp, row.named) << label;
      EXPECT_EQ(verdict.runnerUpConfidence, row.confidence) << label;
    }
    EXPECT_EQ(verdict.language, row.language) << label;
  }
}

// Two letters above 0x7F are too short, however confident; the third makes a page verdict, in
// every member page that holds the letters.
TEST(VerdictEdges, ThreeLettersAboveAsciiMakeAPageVerdict) {
  for (const CodePageId page : {core::Cp775, core::Iso8859_13, core::Cp770, core::Iso8859_4}) {
    const core::Verdict two = Decide(Encode("Vakar mes čia šuo namo.\n", page));
    EXPECT_EQ(two.kind, VerdictKind::TooShort) << core::CodePages[page].name;
    const core::Verdict three = Decide(Encode("Vakar mes čia šuo žiema namo.\n", page));
    EXPECT_EQ(three.kind, VerdictKind::CodePage) << core::CodePages[page].name;
    EXPECT_EQ(three.page, page) << core::CodePages[page].name;
  }
  // The two-letter text is confident enough: only the count of letters holds it back.
  EXPECT_GE(Decide(Encode("Vakar mes čia šuo namo.\n", core::Cp775)).runnerUpConfidence, 80U);
}

// Each w, q or x is half a letter's worth of counter-evidence, and a page verdict takes at most
// a quarter per Lithuanian letter: seven letters bear three x (1.5 <= 1.75) but not four, eight
// letters four (2.0 <= 2.0, the edge itself) but not five.
TEST(VerdictEdges, CounterEvidenceUpToAQuarterOfALetterEach) {
  const std::string_view seven = "Šiandien žąsys skrenda į pietus, o vėjas ūžia. ";
  const std::string_view eight = "Šiandien žąsys skrenda į pietus, o vėjas ūžia. Čia ";
  const auto kindWith = [](std::string_view start, int xs) {
    std::string text(start);
    for (int i = 0; i < xs; ++i) {
      text += "x ";
    }
    return Decide(Encode(text + "\n", core::Cp775));
  };
  EXPECT_EQ(kindWith(seven, 3).kind, VerdictKind::CodePage);
  const core::Verdict sevenWithFour = kindWith(seven, 4);
  EXPECT_EQ(sevenWithFour.kind, VerdictKind::Unclear);
  EXPECT_EQ(sevenWithFour.letters, 7U);
  EXPECT_EQ(sevenWithFour.runnerUp, core::Cp775);
  // At the edge the classic weights decide it themselves, with their runner-up (a reading of
  // the language would name ISO-8859-4 as runner-up).
  const core::Verdict eightWithFour = kindWith(eight, 4);
  EXPECT_EQ(eightWithFour.kind, VerdictKind::CodePage);
  EXPECT_EQ(eightWithFour.page, core::Cp775);
  EXPECT_EQ(eightWithFour.runnerUp, core::Iso8859_13);
  EXPECT_EQ(kindWith(eight, 5).kind, VerdictKind::Unclear);
  // The same bound where the readings of the language decide: three bytes alone as words, read
  // as capitals of ISO-8859-13 with as much doubt as the bound allows, still make a page.
  const core::Verdict capitals = Decide("\xC1 \xC9 \xC1\n");
  EXPECT_EQ(capitals.kind, VerdictKind::CodePage);
  EXPECT_EQ(capitals.page, core::Iso8859_13);
}

// A page verdict needs a confidence of 80: at 80 the page is named, at 79 it is not, for
// Lithuanian by the classic weights and for another language by its reading.
TEST(VerdictEdges, AConfidenceOfEightyNamesAPage) {
  constexpr std::array<Row, 6> rows{{
      {"per Ūla ūžia\n", core::Cp775, VerdictKind::CodePage, core::Cp775, core::Lithuanian, 80},
      {"Ūla šuo šuo per\n", core::Windows1257, VerdictKind::TooShort, core::Iso8859_13,
       core::Lithuanian, 79},
      {"dārzā, ēd\n", core::Cp775, VerdictKind::CodePage, core::Cp775, core::Latvian, 80},
      {"ka tek bērni pār ēd\n", core::Cp775, VerdictKind::Unclear, core::Cp775, core::Latvian, 79},
      {"день мир\n", core::Cp866, VerdictKind::CodePage, core::Cp866, core::Russian, 80},
      {"не снег\n", core::Windows1251, VerdictKind::Unclear, core::Windows1251, core::Russian, 79},
  }};
  ExpectRows(rows);
}

// Another language is named when it reads 32 eighths of a nat (4 nats) better than Lithuanian:
// Russian at exactly that margin is Russian, Polish one eighth short of it is not Polish.
TEST(VerdictEdges, AnotherLanguageIsNamedFromFourNatsBetter) {
  constexpr std::array<Row, 2> rows{{
      {"книга\n", core::Windows1251, VerdictKind::CodePage, core::Windows1251, core::Russian, 88},
      {"i że\n", core::Windows1250, VerdictKind::NoLetters, NoCodePage, core::Lithuanian, 0},
  }};
  ExpectRows(rows);
}

// Another language is named only where at most one in ten of the high letters is foreign to it:
// Latvian with one German ä among its letters is Latvian; Russian in CP866, which reads better
// as Windows-1251 text with letters Russian lacks, is named no page.
TEST(VerdictEdges, AnotherLanguageIsNamedOnlyByItsOwnLetters) {
  constexpr std::array<Row, 2> rows{{
      {"Mēs Käse Mēs dārzā, ēd Ķēniņš\n", core::Cp775, VerdictKind::CodePage, core::Cp775,
       core::Latvian, 99},
      {"сыра. сыра. Вчера\n", core::Cp866, VerdictKind::Unclear, core::Windows1251, NoLanguage, 0},
  }};
  ExpectRows(rows);
}

// A reading in a page its language is seldom written in (Latvian in KOI8-R) loses 24 eighths of
// a nat (3 nats). These two sit one eighth from that edge, each on its side: at 23 the German
// words would be named German (too short), at 25 the Latvian line would have no letters.
TEST(VerdictEdges, APageALanguageIsSeldomWrittenInCostsThreeNats) {
  constexpr std::array<Row, 2> rows{{
      {"i Gänse\n", core::Iso8859_1, VerdictKind::NoLetters, NoCodePage, core::Lithuanian, 0},
      {"un tek ēd\n", core::Cp775, VerdictKind::TooShort, core::Windows1252, NoLanguage, 0},
  }};
  ExpectRows(rows);
}

// Where the classic weights leave Lithuanian text unclear, a reading of other letters within 24
// eighths of a nat (3 nats) of the best keeps it unclear, one 25 behind does not.
TEST(VerdictEdges, AReadingWithinThreeNatsOfTheBestKeepsItUnclear) {
  constexpr std::array<Row, 2> rows{{
      {"pučia. ėjome ėjome Vakar į\n", core::Windows1257, VerdictKind::Unclear, core::Iso8859_13,
       core::Lithuanian, 97},
      {"Dzūkiją, kad polami. ūkana, prie pirkti ilgai\n", core::Iso8859_4, VerdictKind::CodePage,
       core::Iso8859_4, core::Lithuanian, 82},
  }};
  ExpectRows(rows);
}

// A wrong reading is undone only when the result reads 64 eighths of a nat (8 nats) better: at
// 64 it is mojibake, at 63 it stays UTF-8; and clean UTF-8 with a sign a wrong reading could
// have made (½, ß, ç) reads a little better "repaired", never by the margin.
TEST(VerdictEdges, ARepairMustReadEightNatsBetter) {
  struct Case {
    std::string_view utf8;
    std::size_t chain;
  };
  constexpr std::array<Case, 5> cases{{
      {"na Mûsø\n", 2},
      {"vÓjas a\n", 0},
      {"ir ir ½\n", 0},
      {"i na ß\n", 0},
      {"ar ka ç\n", 0},
  }};
  for (const Case& row : cases) {
    EXPECT_EQ(core::FindMojibake(Bytes(row.utf8)).length, row.chain) << row.utf8;
    EXPECT_EQ(Decide(row.utf8).kind, row.chain > 0 ? VerdictKind::Mojibake : VerdictKind::Utf8)
        << row.utf8;
  }
}

// The mojibake search reads the first 2 KiB: a wrong reading that ends there is found, one that
// starts there is not looked at.
// Bytes in a page read as UTF-8, as a program that took them for that page saved them.
std::string ReadAs(std::string_view bytes, CodePageId page) {
  std::string utf8;
  for (const char byte : bytes) {
    const std::uint32_t c = core::CodePageTables[page][static_cast<std::uint8_t>(byte)];
    EXPECT_NE(c, core::UndefinedCharacter) << core::CodePages[page].name;
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | c >> 6U);
      utf8 += static_cast<char>(0x80 | (c & 0x3FU));
    } else {
      utf8 += static_cast<char>(0xE0 | c >> 12U);
      utf8 += static_cast<char>(0x80 | (c >> 6U & 0x3FU));
      utf8 += static_cast<char>(0x80 | (c & 0x3FU));
    }
  }
  return utf8;
}

// Lithuanian quoting Latvian and Polish, in Windows-1257 read as Windows-1252, and UTF-8 read as
// a DOS page or Windows-1257 once or twice: each chain is named as made and undone to the text
// byte for byte, and the text itself is no wrong reading of anything.
TEST(VerdictEdges, ChainsThroughDosPagesAndNeighboursWordsAreNamedAndUndone) {
  std::string text;
  for (int line = 0; line < 6; ++line) {
    text +=
        "Rytą Jonas sutiko kaimyną iš Rygos, kuris tarė: „Labdien, kā jums klājas? Šodien ir ļoti "
        "jauka diena.“ Agnieszka atsakė: „Dzień dobry, dziękuję.“ Vėliau visi ėjo prie ežero.\n";
  }
  const std::string_view sample = std::string_view(text).substr(0, core::MojibakeSampleLimit);
  EXPECT_EQ(core::FindMojibake(Bytes(sample)).length, 0U);
  using core::Cp437;
  using core::Cp775;
  using core::Cp850;
  using core::Utf8InChain;
  using core::Windows1252;
  using core::Windows1257;
  constexpr std::array<std::array<int, 3>, 7> chains{{
      {Windows1257, Windows1252, Utf8InChain},
      {Utf8InChain, Cp775, Utf8InChain},
      {Utf8InChain, Cp437, Utf8InChain},
      {Utf8InChain, Cp850, Utf8InChain},
      {Utf8InChain, Cp775, Cp437},
      {Utf8InChain, Cp437, Cp437},
      {Utf8InChain, Cp850, core::Iso8859_1},
  }};
  for (const auto& pages : chains) {
    const std::size_t length = pages[2] == Utf8InChain ? 2 : 3;
    std::string wrong =
        pages[0] == Utf8InChain ? text : Encode(text, static_cast<CodePageId>(pages[0]));
    for (std::size_t step = 1; step < length; ++step) {
      wrong = ReadAs(wrong, static_cast<CodePageId>(pages[step]));
    }
    const std::string where = std::to_string(pages[0]) + " " + std::to_string(pages[1]) + " " +
                              std::to_string(length == 3 ? pages[2] : 0);
    const core::MojibakeChain found =
        core::FindMojibake(Bytes(std::string_view(wrong).substr(0, core::MojibakeSampleLimit)));
    ASSERT_EQ(found.length, length) << where;
    for (std::size_t step = 0; step < length; ++step) {
      EXPECT_EQ(found.pages[step], pages[step]) << where;
    }
    std::string out(wrong.size(), '\0');
    const core::UndoResult undone =
        core::UndoReadings(std::span(found.pages).first(length), Bytes(wrong),
                           {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
    ASSERT_EQ(undone.stop, core::UndoStop::None) << where;
    out.resize(undone.size);
    EXPECT_EQ(out, text) << where;
  }
}

TEST(VerdictEdges, TheMojibakeSearchReadsTheFirstTwoKib) {
  // Lithuanian in CP775 read as CP437 and saved as UTF-8.
  std::string wrong;
  for (const char byte : Encode("Šiandien žąsys skrenda į pietus, o vėjas ūžia.\n", core::Cp775)) {
    const std::uint32_t c = core::CodePageTables[core::Cp437][static_cast<std::uint8_t>(byte)];
    if (c < 0x80) {
      wrong += static_cast<char>(c);
    } else if (c < 0x800) {
      wrong += static_cast<char>(0xC0 | c >> 6U);
      wrong += static_cast<char>(0x80 | (c & 0x3FU));
    } else {
      wrong += static_cast<char>(0xE0 | c >> 12U);
      wrong += static_cast<char>(0x80 | (c >> 6U & 0x3FU));
      wrong += static_cast<char>(0x80 | (c & 0x3FU));
    }
  }
  ASSERT_EQ(Decide(wrong).kind, VerdictKind::Mojibake);
  constexpr std::size_t TwoKib = 2048;  // as libkorvane(3) says, not the constant it follows
  const std::string inside = std::string(TwoKib - wrong.size(), ' ') + wrong;
  EXPECT_EQ(Decide(inside).kind, VerdictKind::Mojibake);
  const std::string after = std::string(TwoKib, ' ') + wrong;
  EXPECT_EQ(Decide(after).kind, VerdictKind::Utf8);
}

// Members that read the bytes alike in letters and as plausibly in signs: the common member is
// named (CP775 before CP772 and CP774, ISO-8859-13 before Windows-1257); members as plausible
// that read a byte as two different letters leave the verdict unclear between them.
TEST(VerdictEdges, TiesBetweenMembersNameTheCommonOne) {
  const std::string text = "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus.";
  // 0xF2 between blanks: “ in CP775, ≥ in CP772 and CP774, each weighing nothing there.
  const core::Verdict signs = Decide(Encode(text, core::Cp775) + " \xF2 .\n");
  EXPECT_EQ(signs.kind, VerdictKind::CodePage);
  EXPECT_EQ(signs.page, core::Cp775);
  // No byte of 0x80-0x9F: Windows-1257 text reads as ISO-8859-13 does.
  const core::Verdict windows = Decide(Encode(text + "\n", core::Windows1257));
  EXPECT_EQ(windows.kind, VerdictKind::CodePage);
  EXPECT_EQ(windows.page, core::Iso8859_13);
  // 0x80 as a capital between blanks: Ç in CP774, Ć in CP775, alike plausible.
  const core::Verdict letters = Decide(Encode(text, core::Cp775) + " \x80 .\n");
  EXPECT_EQ(letters.kind, VerdictKind::Unclear);
  EXPECT_EQ(letters.runnerUp, core::Cp775);
  EXPECT_EQ(letters.rival, core::Cp774);
}

}  // namespace

namespace {

// A UTF-8 input cut inside its last character is UTF-8 cut short from three whole multi-byte
// characters before the cut; after two, which a code page's letters may make by chance, the cut
// bytes are judged as the page's and UTF-8 is not read.
TEST(VerdictEdges, ACutLastCharacterIsUtf8AfterThreeWholeOnes) {
  // "Vakar čia šuo ", then "žiema ".
  const std::string two = "Vakar \xC4\x8Dia \xC5\xA1uo ";
  const std::string three = two + "\xC5\xBEiema ";
  for (const std::string_view cut :
       {std::string_view("\xC5"), std::string_view("\xE2\x80"), std::string_view("\xF0\x9F\x98")}) {
    const core::Verdict afterTwo = Decide(two + std::string(cut));
    EXPECT_NE(afterTwo.kind, core::VerdictKind::Utf8) << cut.size();
    EXPECT_FALSE(afterTwo.utf8Cut) << cut.size();
    const core::Verdict afterThree = Decide(three + std::string(cut));
    EXPECT_EQ(afterThree.kind, core::VerdictKind::Utf8) << cut.size();
    EXPECT_TRUE(afterThree.utf8Cut) << cut.size();
  }
  EXPECT_FALSE(Decide(three).utf8Cut);
}

}  // namespace

namespace {

// An open verdict names only readings a reader could take: where the best reading makes words,
// a page that reads a byte of them as a box-drawing sign ("perdengim╓", "╪alia") is named
// neither as the likeliest page nor as the rival.
TEST(VerdictEdges, AnOpenVerdictNamesNoReadingWithSignsInsideWords) {
  struct SignRow {
    std::string_view text;
    CodePageId page;
    CodePageId signsInWords;
  };
  for (const SignRow& row :
       {SignRow{"perdengim\u0173 \u201eb\u016bd\u0173\u201c nebuvo", core::Cp774, core::Cp771},
        SignRow{"\u017ealia \u201epieva\u201c \u010dia", core::Cp774, core::Cp771}}) {
    const core::Verdict verdict = Decide(Encode(row.text, row.page));
    ASSERT_TRUE(verdict.kind == VerdictKind::Unclear || verdict.kind == VerdictKind::TooShort)
        << row.text;
    EXPECT_NE(verdict.runnerUp, row.signsInWords) << row.text;
    EXPECT_NE(verdict.rival, row.signsInWords) << row.text;
    EXPECT_NE(verdict.runnerUp, NoCodePage) << row.text;
  }
}

}  // namespace
