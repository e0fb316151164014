// What a person reads of a page: the text and the attribute values shown, nothing of the markup
// around them, whole or cut into pieces anywhere.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "document/markup_text.h"

namespace korvane::core {
namespace {

// The words read, one space between them: where a tag stood, a space keeps them apart.
std::string Readable(const std::string& page, std::size_t piece) {
  // One object reads the whole page, so a tag, comment or reference cut between two calls is
  // carried over in its state; out gathers the text of all calls.
  MarkupText text;
  std::vector<unsigned char> out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(page.data());
  // piece must not be 0, or the loop would never advance; the last piece may be shorter.
  for (std::size_t at = 0; at < page.size(); at += piece) {
    text.Feed(std::span(bytes + at, std::min(piece, page.size() - at)), out);
  }
  std::string words;
  for (const unsigned char byte : out) {
    // Runs of blanks shrink to one and leading ones are dropped, so the tests do not fix how many
    // spaces a tag leaves.
    if (byte != ' ') {
      words += static_cast<char>(byte);
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  if (!words.empty() && words.back() == ' ') {
    words.pop_back();
  }
  return words;
}

TEST(MarkupText, KeepsWhatAReaderSeesAndNothingElse) {
  // A comment parts the words around it, but a reference is dropped without a space, so the two
  // halves of its word join. A script ends only at its own end tag, in any case of letters: the
  // end of a b tag inside it changes nothing.
  const struct {
    const char* what;
    std::string page;
    std::string read;
  } cases[] = {
      {"text between tags", "<p>Laba <b>diena</b></p>", "Laba diena"},
      {"names and other values left out", "<a href=\"/zalia.html\" class=\"nuoroda\">Žalia</a>",
       "Žalia"},
      {"title and alt shown", "<img src=\"x.png\" alt=\"Ąžuolas\"><abbr title='Šiauliai'>Š</abbr>",
       "Ąžuolas Šiauliai Š"},
      {"an unquoted value shown", "<img alt=Ąžuolas src=x.png>", "Ąžuolas"},
      {"comments", "a<!-- ženklas > ne čia -->b", "a b"},
      {"scripts and styles", "<script>var s = \"<b>Žemė</b>\";</script>x<style>p{}</STYLE>y",
       "x y"},
      {"a script end tag's case", "<SCRIPT type=x>if (a</b) {}</Script >z", "z"},
      {"references", "&Scaron;iauliai &amp; Kaunas &#261;&#x17E;", "iauliai Kaunas"},
      {"an ampersand that is no reference", "AT&T & Ko", "AT Ko"},
      {"a reference in a value shown", "<img alt=\"Ąž&uuml;olas\">", "Ąžolas"},
      {"a lone less-than sign", "a < b <3", "a < b <3"},
      {"a doctype and a processing instruction", "<!DOCTYPE html><?xml x?>Ą", "Ą"},
      {"cdata is text", "<a><![CDATA[Ž <b> ]]></a>", "Ž <b>"},
      {"an end tag", "Ą</p >ž", "Ą ž"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Readable(c.page, c.page.size()), c.read) << c.what;
    // Pieces of one byte cut at every place there is, inside tags, references and two-byte
    // letters; two and three shift the cuts.
    for (std::size_t piece = 1; piece < 4; ++piece) {
      EXPECT_EQ(Readable(c.page, piece), c.read) << c.what << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace korvane::core
