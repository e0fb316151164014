/*
 * Looks up charset names from a table of spellings. A name must match whole words, apart from
 * ASCII case, and ASCII itself is found only when the caller allows it.
 */
#include <optional>

#include <gtest/gtest.h>

#include "charset/find_charset.h"

namespace korvane::core {
namespace {

struct LookupCase {
  std::string_view name;
  bool asciiAllowed;
  // Empty means not found, which differs from 0, the id that "ascii" resolves to.
  std::optional<CharsetId> expected;
};

TEST(FindCharset, ResolvesWholeWordsIgnoringAsciiCase) {
  // "772 774" passes as neighbouring words of one charset, while "775 770" joins two charsets and
  // a blank at either end is not trimmed.
  const LookupCase cases[] = {
      {"775", false, 1},
      {"772", false, 1},
      {"772 774", false, 1},
      {"774 775", false, 1},
      {"770", false, 2},
      {"KBL", false, 3},
      {"LAT7", false, 4},
      {"Latin-7", false, 4},
      {"1257", false, 4},
      {"iso-8859-13", false, 4},
      {"ISO-8859-13", false, 4},
      {"baltic-rim", false, 4},
      {"lat6", true, 5},
      {"iso-8859-10", false, 5},
      {"ascii", true, 0},
      {"ASCII", true, 0},
      {"ascii", false, {}},
      {"lat", false, {}},
      {"8859", false, {}},
      {"", true, {}},
      {"775 770", false, {}},
      {" 775", false, {}},
      {"775 ", false, {}},
      {"lat7\xE0", false, {}},
      {"iso\xAD"
       "8859-13",
       false,
       {}},
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(FindCharset(c.name, c.asciiAllowed), c.expected)
        << '"' << c.name << "\" ascii allowed: " << c.asciiAllowed;
  }
}

}  // namespace
}  // namespace korvane::core
