// The charset table against what detection and conversion rely on, and its letter rows against
// the host's iconv converters, an independent source for the same charsets.
#include <iconv.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charset/charset_registry.h"
#include "detect/letter_ownership.h"

namespace korvane::core {
namespace {

// Walks the charset's ownership row in rising byte order, so the result compares directly with the
// ascending lists below.
std::vector<std::uint8_t> CodesOwnedOnlyBy(CharsetId id) {
  constexpr LetterOwnership ownership = BuildOwnership();
  std::vector<std::uint8_t> codes;
  // A std::size_t counter can reach 256 and end the loop; an eight-bit one would wrap to 0 after
  // 255.
  for (std::size_t b = 0; b < 256; ++b) {
    if (ownership.owner[id][b] == Owner::Unique) {
      codes.push_back(static_cast<std::uint8_t>(b));
    }
  }
  return codes;
}

TEST(Registry, CodesUniqueToEachCharset) {
  const std::map<CharsetId, std::vector<std::uint8_t>> expected = {
      {1, {0xB5, 0xB6, 0xB7, 0xB8, 0xBD, 0xCF, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7}},
      {2,
       {0x80, 0x82, 0x85, 0x87, 0x8A, 0x8B, 0x8D, 0x8F, 0x90, 0x91, 0x92, 0x96, 0x97, 0x9E, 0x9F,
        0xA6, 0xA7, 0xAD}},
      {3, {0xDC, 0xDD, 0xDF, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xFA, 0xFC, 0xFD}},
      {4, {0xC0, 0xC1, 0xCB, 0xDB, 0xE0, 0xE1, 0xE6, 0xEB}},
      {5, {0xA1, 0xA9, 0xAE, 0xB1, 0xB9, 0xCA, 0xCC, 0xD9, 0xE7, 0xEA, 0xEC}},
  };
  for (const auto& [id, codes] : expected) {
    EXPECT_EQ(CodesOwnedOnlyBy(id), codes) << "charset " << int{id};
  }
  EXPECT_TRUE(CodesOwnedOnlyBy(AsciiCharset).empty());
}

// Tallies the eight-bit letter rows code by code and keeps the tallies above one. 0xDE must reach
// 3, for example. A code repeated within a single row would be tallied twice too, and so fail the
// comparison.
TEST(Registry, CodesSharedBetweenCharsets) {
  std::map<std::uint8_t, int> rowsHolding;
  for (CharsetId id = FirstEightBitCharset; id < CharsetCount; ++id) {
    for (const std::uint8_t code : CharsetRegistry[id].letterRow) {
      ++rowsHolding[code];
    }
  }
  std::map<std::uint8_t, int> shared;
  for (const auto& [code, rows] : rowsHolding) {
    if (rows > 1) {
      shared[code] = rows;
    }
  }
  const std::map<std::uint8_t, int> expected = {
      {0xBE, 2}, {0xC6, 2}, {0xC7, 2}, {0xC8, 2}, {0xD0, 2}, {0xD8, 2}, {0xDE, 3},
      {0xE8, 2}, {0xF0, 2}, {0xF8, 2}, {0xF9, 2}, {0xFB, 2}, {0xFE, 2}};
  EXPECT_EQ(shared, expected);
}

// Cuts each list at its blanks and puts every name in one set shared by all entries; an insert
// that adds nothing reveals a duplicate.
TEST(Registry, NoNameInTwoAliasLists) {
  std::set<std::string> seen;
  for (const CharsetEntry& entry : CharsetRegistry) {
    std::string_view list = entry.aliasList;
    while (!list.empty()) {
      // The last name has no blank after it, so find gives npos and the minimum turns that into
      // the list's length.
      const std::size_t blank = std::min(list.find(' '), list.size());
      EXPECT_TRUE(seen.insert(std::string(list.substr(0, blank))).second) << list;
      // From "772 774" this drops four characters, name and blank. For a final "774", blank + 1 is
      // 4, and the cap at 3 keeps remove_prefix within the view.
      list.remove_prefix(std::min(blank + 1, list.size()));
    }
  }
}

// The 18 letters in their canonical order, in UTF-8.
constexpr std::array<std::string_view, LetterCount> LettersInUtf8 = {
    "Ą", "Č", "Ę", "Ė", "Į", "Š", "Ų", "Ū", "Ž", "ą", "č", "ę", "ė", "į", "š", "ų", "ū", "ž"};

struct OracleCase {
  CharsetId id;
  const char* iconvName;
};

class LetterRowOracle : public testing::TestWithParam<OracleCase> {};

// Converts the letters one at a time, so a mismatch names the letter and the converter.
TEST_P(LetterRowOracle, MatchesIconv) {
  const OracleCase& c = GetParam();
  iconv_t converter = iconv_open(c.iconvName, "UTF-8");
  // iconv_open reports failure as -1, not as a null pointer. Which converters exist depends on the
  // host, so a missing one skips the case.
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    GTEST_SKIP() << "the host's iconv has no converter to " << c.iconvName;
  }
  for (std::size_t j = 0; j < LetterCount; ++j) {
    std::string in(LettersInUtf8[j]);
    std::array<char, 8> out{};
    // iconv moves both pointers and lowers both counts as it works, so they are set afresh for
    // each letter.
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1))
        << LettersInUtf8[j] << " in " << c.iconvName;
    // One byte written lowers outLeft from 8 to 7; a longer encoding would leave less and stop the
    // test.
    ASSERT_EQ(out.size() - outLeft, 1U);
    EXPECT_EQ(static_cast<std::uint8_t>(out[0]), CharsetRegistry[c.id].letterRow[j])
        << LettersInUtf8[j] << " in " << c.iconvName;
  }
  iconv_close(converter);
}

INSTANTIATE_TEST_SUITE_P(Charsets, LetterRowOracle,
                         testing::Values(OracleCase{1, "CP775"}, OracleCase{2, "CP770"},
                                         OracleCase{3, "CP771"}, OracleCase{4, "ISO-8859-13"},
                                         OracleCase{5, "ISO-8859-4"}),
                         [](const auto& param) {
                           // Test names may hold only letters, digits and underscores, so the id
                           // is used in place of a converter name with hyphens.
                           return "Charset" + std::to_string(param.param.id);
                         });

}  // namespace
}  // namespace korvane::core
