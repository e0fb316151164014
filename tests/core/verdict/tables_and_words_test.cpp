// Tables drawn with box-drawing signs and Lithuanian words in another language's text: the pages
// that draw a table whole decide against those that read it as letters; a page that reads the few
// Lithuanian words of an English text as Lithuanian decides, and no other kind of text is taken
// for one.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "codepage/code_pages.h"
#include "codepage/codec_tables.h"
#include "language/language.h"
#include "verdict/box_tables.h"
#include "verdict/document_counts.h"
#include "verdict/page_readings.h"
#include "verdict/verdict.h"
#include "verdict/verdict_counts.h"
#include "verdict_input.h"

namespace korvane::core {
namespace {

using korvane_test::Bytes;
using korvane_test::Encode;
using korvane_test::ReadAlike;

std::unique_ptr<VerdictCounts> CountsOf(std::string_view bytes) {
  auto counts = std::make_unique<VerdictCounts>();
  FeedVerdict(*counts, Bytes(bytes));
  FinishVerdictCounts(*counts);
  return counts;
}

Verdict DocumentVerdict(std::string_view bytes) {
  auto counts = std::make_unique<DocumentCounts>();
  FeedDocument(*counts, Bytes(bytes));
  FinishDocument(*counts);
  return DecideDocument(*counts);
}

// A list of names in a box: the signs of the rules, the sides, the corners and the crossings
// (horizontal, vertical, the four corners, the joints left, middle, right, top, bottom).
std::string Table(std::string_view signs, std::span<const std::string_view> names,
                  std::string_view heading) {
  // Each sign is three bytes of UTF-8.
  const auto sign = [&](std::size_t k) { return std::string(signs.substr(3 * k, 3)); };
  const auto rule = [&](std::size_t left, std::size_t middle, std::size_t right) {
    std::string line = sign(left);
    for (int i = 0; i < 22; ++i) {
      line += sign(0);
    }
    line += sign(middle);
    for (int i = 0; i < 8; ++i) {
      line += sign(0);
    }
    return line + sign(right) + "\r\n";
  };
  std::string table = std::string(heading) + "\r\n" + rule(2, 9, 3);
  for (const std::string_view name : names) {
    std::string cell(name);
    const std::size_t width = 21;
    // The names' letters are two bytes of UTF-8 at most; pad by what a reader sees.
    std::size_t seen = 0;
    for (const char c : name) {
      seen += (static_cast<std::uint8_t>(c) & 0xC0U) != 0x80 ? 1U : 0U;
    }
    cell.append(width > seen ? width - seen : 0, ' ');
    table += sign(1) + " " + cell + sign(1) + "   1234 " + sign(1) + "\r\n";
  }
  return table + rule(4, 10, 5);
}

constexpr std::string_view Double = "═║╔╗╚╝╠╬╣╦╩";
constexpr std::string_view Single = "─│┌┐└┘├┼┤┬┴";
// A double rule with single sides: its corners are the signs CP775 holds letters in place of.
constexpr std::string_view Mixed = "═│╒╕╘╛╞╪╡╤╧";

constexpr std::array<std::string_view, 4> LithuanianNames = {"Živilė Šukytė", "Gintaras Žemaitis",
                                                             "Rūta Čepaitė", "Aušra Jankūnienė"};
constexpr std::array<std::string_view, 4> EnglishNames = {"John Smith", "Mary Jones", "Peter Brown",
                                                          "Anne Taylor"};

TEST(BoxTables, LinesJoinUnderThePagesThatDrawThemAndBreakUnderThoseHoldingLetters) {
  struct Row {
    std::string_view signs;
    CodePageId page;    // the table is written in
    CodePageId joins;   // a page that draws it whole
    CodePageId breaks;  // a page holding letters at its corners
  };
  const std::array<Row, 3> rows = {{
      {Double, Cp770, Cp437, Windows1251},
      {Single, Cp775, Cp850, Windows1257},
      {Mixed, Cp437, Cp770, Cp775},
  }};
  for (const Row& row : rows) {
    const std::string bytes = Encode(Table(row.signs, EnglishNames, "Members"), row.page);
    const auto counts = CountsOf(bytes);
    const TableReadings tables = ReadTables(*counts);
    const std::string label =
        std::string(row.signs.substr(0, 3)) + " in " + std::string(CodePages[row.page].name);
    EXPECT_GT(tables.joins[row.joins], 2 * MinimumTableJoins) << label;
    EXPECT_EQ(tables.breaks[row.joins], 0U) << label;
    EXPECT_EQ(tables.breaks[row.page], 0U) << label;
    const PageSet breakers = TableBreakers(*counts);
    EXPECT_FALSE(HasPage(breakers, row.page)) << label;
    EXPECT_FALSE(HasPage(breakers, row.joins)) << label;
    EXPECT_TRUE(HasPage(breakers, row.breaks)) << label;
  }
}

TEST(BoxTables, WordsAreNoTable) {
  // Letters of words that DOS pages read as box drawing, side by side in Cyrillic, Latvian and
  // Lithuanian words: they join by chance and break as often, and draw no rule.
  const std::array<std::pair<std::string_view, CodePageId>, 4> texts = {{
      {"Шла Саша по шоссе и сосала сушку; ВВЕДЕНИЕ В ТЕОРИЮ. ", Windows1251},
      {"Ķēniņš šķērsoja ūdeņus, lūdza ņemt šķēpu un ļaut iet. ", Iso8859_4},
      {"ŠĮ ŪKĮ ŽŪSIS Ąžuolynas ŲŽŲ; šiąnakt žąsys ūžė. ", Cp775},
      {"ПРИВЕТ МИР ЭТО ТЕКСТ; ВСЕ БУКВЫ ЗАГЛАВНЫЕ ЗДЕСЬ. ", Cp866},
  }};
  for (const auto& [text, page] : texts) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
      bytes += Encode(text, page);
    }
    EXPECT_EQ(TableBreakers(*CountsOf(bytes)), 0U) << text;
  }
}

TEST(BoxTables, ATableDecidesForTheDosPagesThatDrawIt) {
  struct Row {
    std::string_view signs;
    CodePageId page;
  };
  const std::array<Row, 8> rows = {{
      {Double, Cp770},
      {Single, Cp770},
      {Mixed, Cp770},
      {Double, Cp773},
      {Mixed, Cp771},
      {Double, Cp775},
      {Single, Cp774},
      {Double, Cp772},
  }};
  for (const Row& row : rows) {
    for (const std::size_t names : {2U, 4U}) {
      const std::string bytes =
          Encode(Table(row.signs, std::span(LithuanianNames).first(names), "Sąrašas"), row.page);
      const auto counts = CountsOf(bytes);
      const Verdict verdict = DecideVerdict(*counts);
      const std::string label = std::string(row.signs.substr(0, 3)) + " in " +
                                std::string(CodePages[row.page].name) + ", " +
                                std::to_string(names) + " names";
      ASSERT_EQ(verdict.kind, VerdictKind::CodePage) << label;
      EXPECT_TRUE(ReadAlike(bytes, verdict.page, row.page))
          << label << ": " << CodePages[static_cast<std::size_t>(verdict.page)].name;
      // No page that reads the table as letters is named beside it.
      for (const int other : {verdict.runnerUp, verdict.rival}) {
        if (other >= 0) {
          EXPECT_FALSE(HasPage(TableBreakers(*counts), static_cast<std::size_t>(other)))
              << label << ": " << CodePages[static_cast<std::size_t>(other)].name;
        }
      }
    }
  }
}

// An English page whose menus are in Lithuanian, as a half-translated manual is.
std::string EnglishPage(std::string_view head, std::string_view lithuanian) {
  std::string body;
  for (int i = 0; i < 6; ++i) {
    body +=
        "<p>Open the dialog from the window menu, choose the layer you want to change and press "
        "the button below the list. The new settings are kept until you quit the program.</p>\n";
  }
  return "<html><head>" + std::string(head) + "<title>Layers</title></head>\n<body>\n" + body +
         "<p>" + std::string(lithuanian) + "</p>\n</body></html>\n";
}

TEST(MixedText, LithuanianWordsInAnEnglishPageDecideForThePageReadingThemSo) {
  // The navigation of a manual and a caption, in the pages whose letters differ from the
  // Western pages' at every one of them.
  constexpr std::array<std::string_view, 3> words = {
      "<a href=\"index.html\" title=\"Aukštyn\">Į pradžią</a>",
      "Skyrius „Sluoksnių dialogas“ aprašo, kaip pažymėti sluoksnį.",
      "<img src=\"up.png\" alt=\"Aukštyn\"> Į pradžią · Kitas skyrius: Žymės",
  };
  constexpr std::array<std::string_view, 3> heads = {
      "", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
      "<meta charset=\"windows-1257\">"};
  for (const std::string_view lithuanian : words) {
    for (const std::string_view head : heads) {
      for (const CodePageId page : {Windows1257, Iso8859_13}) {
        if (page == Iso8859_13 && lithuanian.find("·") != std::string_view::npos) {
          continue;
        }
        const std::string bytes = Encode(EnglishPage(head, lithuanian), page);
        const Verdict verdict = DocumentVerdict(bytes);
        const std::string label = std::string(lithuanian) + " in " +
                                  std::string(CodePages[page].name) + " under " + std::string(head);
        ASSERT_EQ(verdict.kind, VerdictKind::CodePage) << label;
        EXPECT_TRUE(ReadAlike(bytes, verdict.page, page))
            << label << ": " << CodePages[static_cast<std::size_t>(verdict.page)].name;
      }
    }
  }
}

TEST(MixedText, NoOtherTextIsTakenForLithuanianWordsOrLoanWords) {
  // Accented loan words and names in English, and languages the verdict has no table for, whose
  // letters some member page reads as Lithuanian ones ("Zoė", "ą la carte", "vypozorovanė"), and
  // Latvian names a Western page reads as French ones: named right or not at all.
  struct Row {
    std::string_view text;
    CodePageId page;
  };
  const std::array<Row, 9> rows = {{
      // Latvian names, which a Western page reads as accented words ("Rîga", "Jânis").
      {"Jānis and Kārlis drove from Rīga to Liepāja and back. ", Windows1257},
      {"Jānis and Kārlis drove from Rīga to Liepāja and back. ", Iso8859_13},
      {"Jānis and Kārlis drove from Rīga to Liepāja and back. ", Cp775},
      {"Zoë and Chloë met Noël at the café; they ordered crème brûlée à la carte. ", Windows1252},
      {"Brontë wrote of the moors, and Zoë read it aloud à la française to Noël. ", Iso8859_1},
      {"Søren and Æsa sailed from Ærø to Þórshöfn; Ðuro stayed at the inn. ", Windows1252},
      {"Děkujeme za přání, vypozorovaný výsledek je skvělý a Pálenský souhlasí. ", Cp852},
      {"Děkujeme za přání, vypozorovaný výsledek je skvělý a Pálenský souhlasí. ", Iso8859_2},
      {"Voilà: très bien, à bientôt, déjà vu, où est la fenêtre près du château? ", Windows1252},
  }};
  for (const Row& row : rows) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
      text += "The report was sent to the office on Monday and read at the meeting. ";
      text += row.text;
    }
    const std::string bytes = Encode(text, row.page);
    const Verdict verdict = DecideVerdict(*CountsOf(bytes));
    if (verdict.kind == VerdictKind::CodePage) {
      EXPECT_TRUE(ReadAlike(bytes, verdict.page, row.page))
          << row.text << ": " << CodePages[static_cast<std::size_t>(verdict.page)].name;
      EXPECT_TRUE(verdict.language != Lithuanian || IsMemberPage(row.page)) << row.text;
    }
  }
}

// English prose with French loan words, in each page English is written in.
std::string EnglishWith(std::string_view words) {
  std::string text;
  for (int i = 0; i < 6; ++i) {
    text += "We met at the corner on Friday and walked to the station together. ";
    text += words;
  }
  return text;
}

TEST(MixedText, AccentedWordsInEnglishDecideForTheWesternPageThatReadsThemAsWords) {
  // The DOS pages read "café" as "cafÚ" or "caf‚", the Windows ones "façade" as "fa‡ade": only
  // the pages English is written in read each word whole.
  constexpr std::array<std::string_view, 3> words = {
      "The café by the bank has a new façade and a naïve mural. ",
      "She sent her résumé with a note about the façade of the café. ",
      "The café sells crème brûlée and a piña colada at the door. ",
  };
  for (const std::string_view word : words) {
    for (const CodePageId page : {Windows1252, Iso8859_1}) {
      const std::string bytes = Encode(EnglishWith(word), page);
      const Verdict verdict = DecideVerdict(*CountsOf(bytes));
      const std::string label = std::string(word) + " in " + std::string(CodePages[page].name);
      ASSERT_EQ(verdict.kind, VerdictKind::CodePage) << label;
      EXPECT_TRUE(ReadAlike(bytes, verdict.page, page)) << label;
      EXPECT_EQ(verdict.language, English) << label;
    }
  }
  // In the DOS pages CP770 reads "café" as "cafė" and "façade" as "fačade", Lithuanian letters
  // where a word may hold them; its "naĘve" breaks the word.
  const std::string dos = Encode(EnglishWith(words[0]), Cp437);
  const Verdict naive = DecideVerdict(*CountsOf(dos));
  ASSERT_EQ(naive.kind, VerdictKind::CodePage);
  EXPECT_TRUE(ReadAlike(dos, naive.page, Cp437));
  // Without "naïve" the two are named, and no page that breaks the words.
  const std::string cafe = Encode(EnglishWith("She sent her résumé to the café. "), Cp850);
  const Verdict unclear = DecideVerdict(*CountsOf(cafe));
  ASSERT_EQ(unclear.kind, VerdictKind::Unclear);
  EXPECT_TRUE(ReadAlike(cafe, unclear.runnerUp, Cp850));
  EXPECT_EQ(unclear.rival, Cp770);
}

}  // namespace
}  // namespace korvane::core
