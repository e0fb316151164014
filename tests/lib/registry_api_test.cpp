#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

int Find(std::string_view name, bool asciiAllowed = false) {
  return korvane_find_entry(name.data(), name.size(), asciiAllowed ? 1 : 0);
}

TEST(RegistryApi, NamesAndLettersOfEveryEntry) {
  EXPECT_STREQ(korvane_entry_display_name(0), "ASCII");
  EXPECT_STREQ(korvane_entry_display_name(1), "772/774/775");
  EXPECT_STREQ(korvane_entry_alias_list(3), "771 773 kbl");
  EXPECT_EQ(korvane_entry_letters(4)[0], 0xC0);
  EXPECT_EQ(korvane_entry_letters(0)[17], 'z');
  for (const int outside : {-1, 6, 1000}) {
    EXPECT_EQ(korvane_entry_display_name(outside), nullptr);
    EXPECT_EQ(korvane_entry_alias_list(outside), nullptr);
    EXPECT_EQ(korvane_entry_letters(outside), nullptr);
  }
}

TEST(RegistryApi, LooksNamesUpAsTheProgramDoes) {
  EXPECT_EQ(Find("775"), 1);
  EXPECT_EQ(Find("KbL"), 3);
  EXPECT_EQ(Find("774 775"), 1);  // whole words in a row
  EXPECT_EQ(Find("latin-7"), 4);
  EXPECT_EQ(Find("lat6"), 5);
  EXPECT_EQ(Find("77"), -1);
  EXPECT_EQ(Find("ascii"), -1);
  EXPECT_EQ(Find("ascii", true), 0);
  EXPECT_EQ(Find(""), -1);
  EXPECT_EQ(korvane_find_entry(nullptr, 0, 1), -1);
  EXPECT_EQ(korvane_find_entry(nullptr, 5, 1), -1);
  const char withNul[] = {'7', '7', '0', '\0', 'x'};
  EXPECT_EQ(korvane_find_entry(withNul, 3, 0), 2);
}

TEST(RegistryApi, TranslationChangesOnlyTheSourceLetters) {
  std::array<unsigned char, 256> table{};
  ASSERT_EQ(korvane_translation_build(4, 1, table.data()), KORVANE_OK);
  std::string text = "Lab\xC0s \xE8\xD0\x80";  // Ą č Š, and a byte no letter of Latin-7
  korvane_translate(table.data(), text.data(), text.size());
  EXPECT_EQ(text, "Lab\xB5s \xD1\xBE\x80");
  ASSERT_EQ(korvane_translation_build(2, 0, table.data()), KORVANE_OK);
  EXPECT_EQ(table[0x8F], 'A');
  EXPECT_EQ(korvane_translation_build(0, 1, table.data()), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_translation_build(1, 6, table.data()), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_translation_build(1, 2, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  korvane_translate(table.data(), nullptr, 0);

  // A table of the caller's own that changes ASCII too is applied to every byte.
  for (std::size_t b = 0; b < table.size(); ++b) {
    table[b] = static_cast<unsigned char>(255 - b);
  }
  std::string bytes(100, 'a');
  korvane_translate(table.data(), bytes.data(), bytes.size());
  EXPECT_EQ(bytes, std::string(100, static_cast<char>(255 - 'a')));
}

}  // namespace
