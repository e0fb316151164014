/*
 * Checks how the library lists its six charset entries, finds them by name and translates text
 * between them. Find and Describe wrap the lookup and the description, check the status and hand
 * plain values to the tests. The entry number ties the parts together: a lookup gives it, a
 * description takes it, and a pair of them selects a 256-byte table that is then applied to text
 * in place.
 */
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

int Find(std::string_view name, unsigned flags = 0) {
  // -7 is no entry number, so it shows whether the call wrote anything: a failed lookup must leave
  // it alone and a good one must replace it.
  int entry = -7;
  const korvane_status status = korvane_entry_find(name.data(), name.size(), flags, &entry);
  EXPECT_EQ(status == KORVANE_OK, entry != -7) << name;
  return status == KORVANE_OK ? entry : -1;
}

korvane_entry_info Describe(int entry) {
  korvane_entry_info info = KORVANE_ENTRY_INFO_INIT;
  EXPECT_EQ(korvane_entry_describe(entry, &info), KORVANE_OK) << entry;
  return info;
}

TEST(RegistryApi, NamesLettersAndMembersOfEveryEntry) {
  ASSERT_EQ(korvane_entry_count(), 6);
  EXPECT_STREQ(Describe(0).name, "ASCII");
  EXPECT_STREQ(Describe(1).name, "772/774/775");
  EXPECT_STREQ(Describe(3).aliases, "771 773 kbl");
  EXPECT_EQ(Describe(4).letters[0], 0xC0);
  EXPECT_EQ(Describe(0).letters[17], 'z');
  EXPECT_STREQ(Describe(0).letters_utf8, "ACEEISUUZaceeisuuz");
  // Indexed by entry number. ASCII has no code page of its own, hence the -1 and the skip of entry
  // 0 below; for the others the page named here must point back to the same entry.
  const std::array<int, 6> common = {
      -1, KORVANE_CP775, KORVANE_CP770, KORVANE_CP771, KORVANE_ISO_8859_13, KORVANE_ISO_8859_4};
  for (int entry = 0; entry < korvane_entry_count(); ++entry) {
    const korvane_entry_info info = Describe(entry);
    EXPECT_EQ(info.common_member, common[static_cast<std::size_t>(entry)]);
    if (entry > 0) {
      EXPECT_STREQ(info.letters_utf8, "ĄČĘĖĮŠŲŪŽąčęėįšųūž");
      korvane_codepage_info page = KORVANE_CODEPAGE_INFO_INIT;
      ASSERT_EQ(korvane_codepage_describe(info.common_member, &page), KORVANE_OK);
      EXPECT_EQ(page.entry, entry);
    }
  }
  korvane_entry_info info = KORVANE_ENTRY_INFO_INIT;
  for (const int outside : {-1, 6, 1000}) {
    EXPECT_EQ(korvane_entry_describe(outside, &info), KORVANE_ERROR_UNKNOWN_CHARSET);
  }
  EXPECT_EQ(info.name, nullptr);
  // Entry 1 exists, so the refusal comes from the size: one size_t leaves no room for the fields
  // to be filled in.
  info.struct_size = sizeof(size_t);
  EXPECT_EQ(korvane_entry_describe(1, &info), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_entry_describe(1, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
}

TEST(RegistryApi, LooksNamesUpAsTheProgramDoes) {
  EXPECT_EQ(Find("775"), 1);
  EXPECT_EQ(Find("KbL"), 3);
  EXPECT_EQ(Find("774 775"), 1);  // whole words in a row
  EXPECT_EQ(Find("latin-7"), 4);
  EXPECT_EQ(Find("lat6"), 5);
  // 77 begins 772, 774 and 775, but part of a word is no match.
  EXPECT_EQ(Find("77"), -1);
  // The ASCII entry is found by name only when the flag asks for it.
  EXPECT_EQ(Find("ascii"), -1);
  EXPECT_EQ(Find("ascii", KORVANE_FIND_ASCII), 0);
  EXPECT_EQ(Find(""), -1);
  int entry = 0;
  // A null name of length 0 counts as an empty name, which is merely unknown; with a length above
  // 0 it is a bad argument.
  EXPECT_EQ(korvane_entry_find(nullptr, 0, 0, &entry), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_entry_find(nullptr, 5, 0, &entry), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_entry_find("775", 3, 0, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_entry_find("775", 3, 64, &entry), KORVANE_ERROR_INVALID_ARGUMENT);
  const char withNul[] = {'7', '7', '0', '\0', 'x'};
  EXPECT_EQ(korvane_entry_find(withNul, 3, 0, &entry), KORVANE_OK);
  EXPECT_EQ(entry, 2);
}

TEST(RegistryApi, TranslationChangesOnlyTheSourceLetters) {
  std::array<unsigned char, 256> table{};
  // The table goes from entry 4 to entry 1, letter by letter: 0xC0, the first letter of Latin-7,
  // becomes 0xB5, the same letter in 772/774/775.
  ASSERT_EQ(korvane_entry_table(4, 1, table.data()), KORVANE_OK);
  std::string text = "Lab\xC0s \xE8\xD0\x80";  // Ą č Š, and a byte no letter of Latin-7
  EXPECT_EQ(korvane_entry_translate(table.data(), text.data(), text.size()), KORVANE_OK);
  EXPECT_EQ(text, "Lab\xB5s \xD1\xBE\x80");
  ASSERT_EQ(korvane_entry_table(2, 0, table.data()), KORVANE_OK);
  EXPECT_EQ(table[0x8F], 'A');
  // ASCII was accepted as the target just above, but it is refused as the source.
  EXPECT_EQ(korvane_entry_table(0, 1, table.data()), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_entry_table(1, 6, table.data()), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_entry_table(1, 2, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_entry_translate(table.data(), nullptr, 0), KORVANE_OK);
  EXPECT_EQ(korvane_entry_translate(table.data(), nullptr, 1), KORVANE_ERROR_INVALID_ARGUMENT);

  // A table of the caller's own that changes ASCII too is applied to every byte.
  for (std::size_t b = 0; b < table.size(); ++b) {
    table[b] = static_cast<unsigned char>(255 - b);
  }
  std::string bytes(100, 'a');
  korvane_entry_translate(table.data(), bytes.data(), bytes.size());
  EXPECT_EQ(bytes, std::string(100, static_cast<char>(255 - 'a')));
}

}  // namespace
