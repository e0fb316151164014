// The verdict of a document read as a person reads it: letters counted in the text of a page
// only, binary, UTF-8 and size judged on every byte, the same state for any pieces, and the
// declaration followed only where the text agrees or cannot tell.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "codepage/code_pages.h"
#include "verdict/document_counts.h"
#include "verdict_input.h"

namespace korvane::core {
namespace {

using korvane_test::Bytes;
using korvane_test::ReadAlike;

// In pieces of `piece` bytes (0: the whole at once).
Verdict VerdictOf(std::string_view text, std::size_t piece = 0) {
  auto counts = std::make_unique<DocumentCounts>();
  const std::span<const std::uint8_t> bytes = Bytes(text);
  if (piece == 0) {
    FeedDocument(*counts, bytes);
  } else {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      FeedDocument(*counts, bytes.subspan(at, std::min(piece, bytes.size() - at)));
    }
  }
  FinishDocument(*counts);
  return DecideDocument(*counts);
}

// Windows-1257: ą 0xE0, č 0xE8, ė 0xEB, į 0xE1, š 0xF0, ų 0xF8, ū 0xFB, ž 0xFE, Š 0xD0.
const std::string kLetters =
    "\xD0iandien \xFE\xE0sys skrenda \xE1 pietus, o v\xEBjas \xFB\xFEia per e\xFE"
    "er\xE0. "
    "Vaikai \xE8iu\xFEia ant ledo ir d\xFEiaugiasi \xF0"
    "altu oru. ";

std::string Page(std::string_view head, std::string_view body) {
  return "<html><head>" + std::string(head) + "<title>Pastabos</title></head>\n<body><p>" +
         std::string(body) + "</p></body></html>\n";
}

TEST(DocumentCounts, AnyPiecesGiveTheVerdictOfTheWhole) {
  std::string body;
  for (int i = 0; i < 40; ++i) {
    body += kLetters;
  }
  const std::string cases[] = {
      Page("<meta charset=\"windows-1257\">", body),
      Page("", "<a href=\"x\" title=\"\xD0ilas\">" + body + "</a>"),
      "<?xml version=\"1.0\" encoding=\"windows-1257\"?>\n<a>" + body + "</a>\n",
      body,
  };
  for (const std::string& text : cases) {
    const Verdict whole = VerdictOf(text);
    for (const std::size_t piece : {1U, 7U, 64U, 2047U, 2048U, 2049U, 5000U}) {
      const Verdict pieces = VerdictOf(text, piece);
      EXPECT_EQ(pieces.kind, whole.kind) << piece << " " << text.substr(0, 60);
      EXPECT_EQ(pieces.page, whole.page) << piece;
      EXPECT_EQ(pieces.confidence, whole.confidence) << piece;
      EXPECT_EQ(pieces.declarationFollowed, whole.declarationFollowed) << piece;
      EXPECT_EQ(pieces.document.declaration.source, whole.document.declaration.source) << piece;
    }
  }
}

TEST(DocumentCounts, HighBytesOnlyInTheMarkupAreNoAsciiFile) {
  // In an attribute a reader never sees, and in a comment.
  const Verdict hidden =
      VerdictOf(Page("", "<a href=\"/\xF0ilas/\">plain words</a> <!-- \xE0\xE8 --> more"));
  EXPECT_EQ(hidden.kind, VerdictKind::NoLetters);
  // UTF-8 there is still UTF-8, and bytes that break UTF-8 there still break it.
  EXPECT_EQ(VerdictOf(Page("", "<a href=\"/\xC5\xA1ilas/\">plain words</a>")).kind,
            VerdictKind::Utf8);
  std::string utf8Text;
  for (int i = 0; i < 10; ++i) {
    utf8Text += "\xC5\xA0iandien \xC5\xBE\xC4\x85sys skrenda \xC4\xAF pietus. ";
  }
  EXPECT_EQ(VerdictOf(Page("", utf8Text)).kind, VerdictKind::Utf8);
  EXPECT_NE(VerdictOf(Page("", "<a href=\"/\xF0/\">" + utf8Text + "</a>")).kind, VerdictKind::Utf8);
  // A NUL in a tag makes a binary file as anywhere else.
  EXPECT_EQ(VerdictOf(Page("", std::string("<b\0>", 4) + kLetters)).kind, VerdictKind::Binary);
}

TEST(DocumentCounts, TheDeclarationDecidesOnlyWhereTheTextAgreesOrCannotTell) {
  // Two letters: too few for the letter counts, but the words are Lithuanian only as the Baltic
  // pages read them; the declaration then names which of those.
  const std::string few = "Labas, \xF0iandien \xFEiema.";
  const Verdict alone = VerdictOf(Page("", few));
  EXPECT_EQ(alone.kind, VerdictKind::CodePage);
  EXPECT_EQ(alone.page, Iso8859_13);
  const Verdict declared = VerdictOf(
      Page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1257\">", few));
  EXPECT_EQ(declared.kind, VerdictKind::CodePage);
  EXPECT_EQ(declared.page, Windows1257);
  EXPECT_TRUE(declared.declarationFollowed);
  EXPECT_EQ(std::string_view(declared.declaredLabel.data()), "windows-1257");

  std::string body;
  for (int i = 0; i < 10; ++i) {
    body += "\x84" + kLetters + "\x93 ";  // „quotes“ only Windows-1257 has there
  }
  // Declared wrongly: the clear reading of the text wins, and the declaration is not followed.
  const Verdict wrong = VerdictOf(Page("<meta charset=\"iso-8859-1\">", body));
  EXPECT_EQ(wrong.kind, VerdictKind::CodePage);
  EXPECT_EQ(wrong.page, Windows1257);
  EXPECT_FALSE(wrong.declarationFollowed);
  EXPECT_EQ(wrong.document.declaration.charset.page, Windows1252);
  // A page that reads the text's letters alike is followed: ISO-8859-13 has the same letters.
  const Verdict alike = VerdictOf(Page("<meta charset=\"iso-8859-13\">", kLetters + kLetters));
  EXPECT_EQ(alike.page, Iso8859_13);
  EXPECT_TRUE(alike.declarationFollowed);
  // Declared as a page that reads Windows quotes as C1 controls, in XML (where iso-8859-1 is
  // ISO-8859-1 itself): not borne out, and the quotes stay quotes.
  std::string quoted;
  for (int i = 0; i < 4; ++i) {
    quoted += "The \x84Light and Shadow\x93 menu holds the \x84Light\x93 filters. ";
  }
  const Verdict latin1 =
      VerdictOf("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<a><p>" + quoted + "</p></a>\n");
  EXPECT_FALSE(latin1.declarationFollowed);
  EXPECT_NE(latin1.page, Iso8859_1);
  // Declared as a page that makes signs of the letters: not followed, whatever the text says.
  const Verdict signs = VerdictOf(Page("<meta charset=\"cp437\">", few));
  EXPECT_FALSE(signs.declarationFollowed && signs.page == Cp437);
}

TEST(DocumentCounts, NoPageIsNamedBesideAnotherThatReadsTheInputAlike) {
  // Every high byte, alone and twice, in a few words of prose, a list and a page: short inputs
  // whose verdict names two pages, which must then read some byte of the input apart.
  const std::array<std::string_view, 3> frames = {"wskiego%.\r\nPav. ", "Nr. 5 % 7, ir %% kt.",
                                                  "<p title=\"%\">Lapas %</p>"};
  std::size_t named = 0;
  for (const std::string_view frame : frames) {
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      std::string text(frame);
      for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%')) {
        text[at] = static_cast<char>(b);
      }
      const Verdict verdict = VerdictOf(text);
      const bool codePage = verdict.kind == VerdictKind::CodePage;
      const int first = codePage ? verdict.page : verdict.runnerUp;
      const int second = codePage ? verdict.runnerUp : verdict.rival;
      if (first >= 0 && second >= 0) {
        ++named;
        EXPECT_FALSE(ReadAlike(text, first, second))
            << text << ": " << CodePages[static_cast<std::size_t>(first)].name << " and "
            << CodePages[static_cast<std::size_t>(second)].name;
      }
    }
  }
  EXPECT_GT(named, 100U);
}

}  // namespace
}  // namespace korvane::core
