// Declarations read where browsers, XML parsers and mail readers read them, labels mapped as they
// map them, and the rewrite that makes a converted document name UTF-8 in its declaration only.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "document/declaration.h"

namespace korvane::core {
namespace {

using Kind = DeclaredCharset::Kind;

DocumentFacts Read(std::string_view text) {
  // The span views text itself, so the offsets found count from its first byte.
  return ReadDocument(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

constexpr DeclaredCharset PageOf(CodePageId page) {
  return {Kind::Page, page};
}
constexpr DeclaredCharset kUtf8{Kind::Utf8, 0};
// Stands both for a document that declares nothing and for a label with no table; the source and
// the label tell the two apart, as in the latin9 row.
constexpr DeclaredCharset kUnknown{};

struct Case {  // NOLINT(clang-analyzer-optin.performance.Padding): read as the table reads
  const char* what;
  // Owned, because some rows are put together with the filler at run time.
  std::string text;
  DocumentKind kind;
  DeclarationSource source;
  DeclaredCharset charset;
  std::string_view label;  // as written, where the declaration says it
  // Last and with a default, so that a row with nothing blocked can leave it out.
  RewriteBlock block = RewriteBlock::None;
};

TEST(Declaration, IsReadWhereTheReadingProgramReadsIt) {
  // Longer than the 1,024 bytes searched, so whatever follows it lies past the window: after the
  // html tag, the meta starts at offset 1,106.
  const std::string filler(1100, ' ');
  // What a label means depends on its place: iso-8859-1 is Windows-1252 in a meta and ISO-8859-1
  // in an XML prolog. A byte order mark outranks a meta, and a meta outranks the prolog of an
  // XHTML page; when those two disagree, the meta is still reported, with the block Conflicting.
  // Text that opens with a tag needs more than that to be XML: an element closed in its own tag or
  // a closed child is enough, while a lone pastaba tag stays text.
  const Case cases[] = {
      {"meta charset", "<html><head><meta charset=\"windows-1257\"><title>Laiškas</title>",
       DocumentKind::Html, DeclarationSource::MetaCharset, PageOf(Windows1257), "windows-1257"},
      {"http-equiv, iso-8859-1 as browsers take it",
       "<HTML><HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">",
       DocumentKind::Html, DeclarationSource::MetaHttpEquiv, PageOf(Windows1252), "iso-8859-1"},
      {"content before http-equiv, unquoted",
       "<html><meta content='text/html;charset=x-cp1257' http-equiv=content-type>",
       DocumentKind::Html, DeclarationSource::MetaHttpEquiv, PageOf(Windows1257), "x-cp1257"},
      {"content without http-equiv declares nothing",
       "<html><meta content=\"text/html; charset=cp1257\"><p>a</p>", DocumentKind::Html,
       DeclarationSource::None, kUnknown, ""},
      {"a meta in a comment is not read",
       "<html><!-- <meta charset=koi8-r> --><meta charset=iso-8859-13>", DocumentKind::Html,
       DeclarationSource::MetaCharset, PageOf(Iso8859_13), "iso-8859-13"},
      {"an attribute value is not a declaration",
       "<html><a title=\"<meta charset=koi8-r>\">x</a><meta charset=cp1251>", DocumentKind::Html,
       DeclarationSource::MetaCharset, PageOf(Windows1251), "cp1251"},
      {"past the first 1,024 bytes", "<html>" + filler + "<meta charset=windows-1257>",
       DocumentKind::Html, DeclarationSource::None, kUnknown, ""},
      {"utf-16 in a meta is utf-8", "<html><meta charset=\"UTF-16LE\">", DocumentKind::Html,
       DeclarationSource::MetaCharset, kUtf8, "UTF-16LE"},
      {"a charset korvane has no table for", "<html><meta charset=\"latin9\">", DocumentKind::Html,
       DeclarationSource::MetaCharset, kUnknown, "latin9"},
      {"xml prolog, iso-8859-1 as parsers take it",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<laiskas/>", DocumentKind::Xml,
       DeclarationSource::XmlProlog, PageOf(Iso8859_1), "ISO-8859-1"},
      {"xml prolog in single quotes", "<?xml version='1.0' encoding='windows-1257' ?><a/>",
       DocumentKind::Xml, DeclarationSource::XmlProlog, PageOf(Windows1257), "windows-1257"},
      {"xml without a prolog", "<laiskas>Sveiki</laiskas>", DocumentKind::Xml,
       DeclarationSource::None, kUnknown, ""},
      {"xhtml: the meta, then the prolog, agreeing",
       "<?xml version=\"1.0\" encoding=\"windows-1257\"?>\n<html><head>"
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1257\"/>",
       DocumentKind::Html, DeclarationSource::MetaHttpEquiv, PageOf(Windows1257), "windows-1257"},
      {"xhtml whose prolog and meta disagree",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><html><meta charset=\"windows-1257\">",
       DocumentKind::Html, DeclarationSource::MetaCharset, PageOf(Windows1257), "windows-1257",
       RewriteBlock::Conflicting},
      {"css", "@charset \"windows-1257\";\nh1 { content: \"x\"; }", DocumentKind::Css,
       DeclarationSource::CssCharset, PageOf(Windows1257), "windows-1257"},
      {"css needs the rule's exact form", "@charset 'windows-1257';\n", DocumentKind::Text,
       DeclarationSource::None, kUnknown, ""},
      {"mail",
       "From: Jonas <j@example.lt>\nSubject: Sveiki\nMIME-Version: 1.0\n"
       "Content-Type: text/plain;\n charset=\"windows-1257\"\n\nLaba diena\n",
       DocumentKind::Mail, DeclarationSource::MailContentType, PageOf(Windows1257), "windows-1257"},
      {"mail in quoted-printable",
       "From: a@example.lt\r\nTo: b@example.lt\r\nContent-Type: text/plain; charset=iso-8859-13\r\n"
       "Content-Transfer-Encoding: quoted-printable\r\n\r\nAr=F0\r\n",
       DocumentKind::Mail, DeclarationSource::MailContentType, PageOf(Iso8859_13), "iso-8859-13",
       RewriteBlock::Encoded},
      {"prose with a colon is no mail", "Pastaba: rytoj\nNe: šiandien\n", DocumentKind::Text,
       DeclarationSource::None, kUnknown, ""},
      {"a byte order mark", "\xEF\xBB\xBF<html><meta charset=windows-1257>", DocumentKind::Html,
       DeclarationSource::ByteOrderMark, kUtf8, ""},
      {"xml whose root closes past the window, its first child closed",
       "<dokumentas>\n  <irasas>Pirma</irasas>\n" + filler, DocumentKind::Xml,
       DeclarationSource::None, kUnknown, ""},
      {"xml: an element closed in its tag", "<laiskas nr=\"5\"/>\n", DocumentKind::Xml,
       DeclarationSource::None, kUnknown, ""},
      {"xml: a comment first", "<!-- sąrašas -->\n<a>b</a>", DocumentKind::Xml,
       DeclarationSource::None, kUnknown, ""},
      // Text that starts with '<' but holds no markup.
      {"a name in angle brackets", "<Jonas> sako: labas, encoding=\"cp1257\"\n", DocumentKind::Text,
       DeclarationSource::None, kUnknown, ""},
      {"a heading in arrows", "<<< Svarbu >>>\nRytoj susirinkimas.\n", DocumentKind::Text,
       DeclarationSource::None, kUnknown, ""},
      {"a tag never closed", "<Svarbu: perskaityk iki pirmadienio\nRytoj susirinkimas.\n",
       DocumentKind::Text, DeclarationSource::None, kUnknown, ""},
      {"an arrow, then a tag's name in the text", "<- atgal\nNaudokite <br> eilutei.\n",
       DocumentKind::Text, DeclarationSource::None, kUnknown, ""},
      {"a start tag without its end", "<pastaba>\nRytoj susirinkimas.\n", DocumentKind::Text,
       DeclarationSource::None, kUnknown, ""},
  };
  for (const Case& c : cases) {
    const DocumentFacts facts = Read(c.text);
    // These checks are not fatal, so one run shows each field that differs in each row.
    EXPECT_EQ(facts.kind, c.kind) << c.what;
    EXPECT_EQ(facts.declaration.source, c.source) << c.what;
    EXPECT_EQ(facts.declaration.charset, c.charset) << c.what;
    // Cutting the text at the reported place shows that offset and length cover the label without
    // its quotes: in the css row, offset 10 and length 12. With nothing declared the length must
    // be 0, and the offset must still lie within the text, or substr throws.
    EXPECT_EQ(std::string_view(c.text).substr(facts.declaration.offset, facts.declaration.length),
              c.label)
        << c.what;
    // A block keeps a document from being rewritten, not from being read: the quoted-printable
    // mail still reports ISO-8859-13.
    EXPECT_EQ(facts.block, c.block) << c.what;
  }
}

// The two functions cannot stand in for each other: latin1 is Windows-1252 to HtmlLabel, as in
// browsers, and ISO-8859-1 to RegisteredLabel, so the caller must pick the one that fits the kind
// of document.
TEST(Declaration, LabelsMapAsEachReaderMapsThem) {
  // Blanks around the label and the case of its letters do not matter.
  EXPECT_EQ(HtmlLabel(" Windows-1257 "), PageOf(Windows1257));
  EXPECT_EQ(HtmlLabel("latin1"), PageOf(Windows1252));
  EXPECT_EQ(HtmlLabel("us-ascii"), PageOf(Windows1252));
  EXPECT_EQ(HtmlLabel("cp775"), kUnknown);  // browsers have no DOS Baltic page
  EXPECT_EQ(RegisteredLabel("latin1"), PageOf(Iso8859_1));
  EXPECT_EQ(RegisteredLabel("IBM775"), PageOf(Cp775));
  // Despite the function's name, spellings such as x-cp1257 and UTF8 without its hyphen are taken
  // too.
  EXPECT_EQ(RegisteredLabel("x-cp1257"), PageOf(Windows1257));
  EXPECT_EQ(RegisteredLabel("UTF8"), kUtf8);
  // A well-known charset for which there is no page gives kUnknown, not a near match.
  EXPECT_EQ(RegisteredLabel("shift_jis"), kUnknown);
}

TEST(Declaration, TheRewriteNamesUtf8InTheDeclarationOnly) {
  // The new name follows the place: utf-8 in a meta or a mail header, UTF-8 in an XML prolog or a
  // css rule, with the quotes kept as they were. In the XHTML row both names change, each from 12
  // bytes to 5, so replacing the first moves the second by 7. The first row puts two-byte letters
  // before the meta, where a place counted in characters instead of bytes would be wrong.
  const struct {
    const char* what;
    std::string before;
    // No row expects an empty document, so an empty string is free to mean unchanged.
    std::string after;  // empty: left as it is
  } cases[] = {
      {"a meta after letters, and the same words in the body",
       "<html><head><title>Žąsys</title><meta charset=\"windows-1257\"></head>"
       "<body><p>charset=\"windows-1257\"</p>",
       "<html><head><title>Žąsys</title><meta charset=\"utf-8\"></head>"
       "<body><p>charset=\"windows-1257\"</p>"},
      {"http-equiv",
       "<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=cp1257\">",
       "<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"},
      {"xhtml: the prolog and the meta",
       "<?xml version=\"1.0\" encoding='windows-1257'?><html>"
       "<meta charset=\"windows-1257\"/>",
       "<?xml version=\"1.0\" encoding='UTF-8'?><html><meta charset=\"utf-8\"/>"},
      {"xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-13\"?><a>Ą</a>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Ą</a>"},
      {"css", "@charset \"windows-1257\";\np::before { content: \"Ą\"; }",
       "@charset \"UTF-8\";\np::before { content: \"Ą\"; }"},
      {"mail",
       "From: a@example.lt\nTo: b@example.lt\nContent-Type: text/plain; charset=cp775\n\n"
       "charset=cp775\n",
       "From: a@example.lt\nTo: b@example.lt\nContent-Type: text/plain; charset=utf-8\n\n"
       "charset=cp775\n"},
      {"mail in base64",
       "From: a@example.lt\nTo: b@example.lt\nContent-Type: text/plain; "
       "charset=cp775\nContent-Transfer-Encoding: base64\n\nQQ==\n",
       ""},
      {"conflicting declarations",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><html>"
       "<meta charset=\"windows-1257\"/>",
       ""},
      {"utf-8 already", "<html><meta charset=\"UTF-8\">", ""},
      {"nothing declared", "<html><p>Ąžuolas</p>", ""},
  };
  for (const auto& c : cases) {
    // A copy, because the rewrite works in place and the row's own text is still needed for the
    // comparison.
    std::string bytes = c.before;
    const bool rewritten = RewriteDeclarationToUtf8(bytes);
    // The result must tell whether the bytes changed: it is false for a blocked document, for one
    // that names UTF-8 already and for one that declares nothing.
    EXPECT_EQ(rewritten, !c.after.empty()) << c.what;
    EXPECT_EQ(bytes, c.after.empty() ? c.before : c.after) << c.what;
  }
}

}  // namespace
}  // namespace korvane::core
