// The man page's charset list and letter-code table against the charset registry, so the page
// cannot drift from the names the program accepts and the codes it converts.
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charset/charset_registry.h"

namespace korvane::core {
namespace {

std::vector<std::string> ManPageLines() {
  std::ifstream in(KORVANE_MAN_PAGE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The text a reader sees for the roff escapes the page uses in names.
std::string Unescaped(std::string_view roff) {
  std::string text;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff.substr(i, 2) == "\\-") {
      text += '-';
      ++i;
    } else {
      text += roff[i];
    }
  }
  return text;
}

// The lines of one section, from its .SH line to the next.
std::vector<std::string> Section(const std::vector<std::string>& lines, std::string_view title) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.starts_with(".SH ")) {
      inside = line == ".SH " + std::string(title);
    } else if (inside) {
      section.push_back(line);
    }
  }
  return section;
}

TEST(ManPage, ListsEveryCharsetWithItsNamesAndDisplayName) {
  // Each charset is a tagged paragraph: ".TP", ".B <the names to type>", "<display name> \(em ...".
  const std::vector<std::string> section = Section(ManPageLines(), "CHARSETS");
  std::map<std::string, std::string> displayNameOfNames;
  for (std::size_t i = 0; i + 2 < section.size(); ++i) {
    if (section[i] == ".TP" && section[i + 1].starts_with(".B ")) {
      const std::string names = Unescaped(section[i + 1].substr(3));
      const std::string body = Unescaped(section[i + 2]);
      EXPECT_TRUE(displayNameOfNames.emplace(names, body.substr(0, body.find(" \\(em"))).second)
          << names;
    }
  }
  std::map<std::string, std::string> expected;
  for (const CharsetEntry& entry : CharsetRegistry) {
    expected.emplace(entry.aliasList, entry.displayName);
  }
  EXPECT_EQ(displayNameOfNames, expected);
}

TEST(ManPage, LetterCodeTableMatchesTheRegistry) {
  // The letters in canonical order, as the page writes them.
  constexpr std::array<std::string_view, LetterCount> Letters = {
      "\\[u0104]", "\\[u010C]", "\\[u0118]", "\\[u0116]", "\\[u012E]", "\\[u0160]",
      "\\[u0172]", "\\[u016A]", "\\[u017D]", "\\[u0105]", "\\[u010D]", "\\[u0119]",
      "\\[u0117]", "\\[u012F]", "\\[u0161]", "\\[u0173]", "\\[u016B]", "\\[u017E]"};
  std::vector<std::string> expected;
  for (std::size_t j = 0; j < LetterCount; ++j) {
    std::string row(Letters[j]);
    for (std::size_t id = FirstEightBitCharset; id < CharsetCount; ++id) {
      constexpr std::string_view Digits = "0123456789ABCDEF";
      const std::uint8_t code = CharsetRegistry[id].letterRow[j];
      row += '\t';
      row += Digits[code / 16];
      row += Digits[code % 16];
    }
    expected.push_back(row);
  }

  // Rows of the table: a letter, then a code for each charset from 1 to 5, then the real
  // ISO-8859-10 code, which the registry does not hold.
  std::vector<std::string> rows;
  for (const std::string& line : Section(ManPageLines(), "CHARSETS")) {
    if (line.starts_with("\\[u") && line.find('\t') != std::string::npos) {
      rows.push_back(line.substr(0, line.rfind('\t')));
    }
  }
  EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace korvane::core
