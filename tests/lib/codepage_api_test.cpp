/*
 * Holds the code page side of the C API to outside evidence: each byte's character is compared
 * with the host's iconv, and names, entries and lookups with written-out tables. Small helpers
 * turn a status and an out-parameter into one value, with a marker for failure, so both sides of a
 * comparison can refuse in the same way. The page loops run up to korvane_codepage_count(), so a
 * page added later is checked too. Exact error statuses are asserted by calling the C functions
 * directly.
 */
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

// Lies above U+10FFFF, the last code point, so it can't be mistaken for a character.
constexpr std::uint32_t Undefined = 0xFFFFFFFFU;

// The character of a byte, or Undefined.
std::uint32_t Character(int page, unsigned char byte) {
  std::uint32_t character = 0;
  const korvane_status status = korvane_codepage_unicode(page, byte, &character);
  // An unknown page and an undefined byte end as the same value, so checks that care which it was
  // call korvane_codepage_unicode themselves.
  return status == KORVANE_OK ? character : Undefined;
}

korvane_codepage_info Describe(int page) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  EXPECT_EQ(korvane_codepage_describe(page, &info), KORVANE_OK) << page;
  return info;
}

int Find(std::string_view name, unsigned flags = 0) {
  // No expected page is -7, so a KORVANE_OK that left the page unwritten would fail the caller's
  // comparison.
  int page = -7;
  const korvane_status status = korvane_codepage_find(name.data(), name.size(), flags, &page);
  // Passes for exactly two statuses, KORVANE_OK and KORVANE_ERROR_UNKNOWN_CHARSET; an invalid
  // argument fails here and doesn't slip through as a plain -2.
  EXPECT_EQ(status == KORVANE_OK ? KORVANE_OK : KORVANE_ERROR_UNKNOWN_CHARSET, status);
  return status == KORVANE_OK ? page : -2;
}

// The character iconv gives for one byte, Undefined where it refuses the byte.
std::uint32_t IconvCharacter(iconv_t cd, unsigned char byte) {
  char in = static_cast<char>(byte);
  // Room for two UTF-32 characters, so a byte that yields more than one shows up as a length other
  // than 4.
  std::array<unsigned char, 8> out{};
  char* from = &in;
  auto* to = reinterpret_cast<char*>(out.data());
  std::size_t inLeft = 1;
  std::size_t outLeft = out.size();
  // With null buffers iconv returns the descriptor to its initial state, so nothing from the byte
  // before can affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &from, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) ||
      out.size() - outLeft != 4) {
    return Undefined;
  }
  // Big-endian, so the first byte is the highest: 00 00 01 04 becomes 0x104.
  return std::uint32_t{out[0]} << 24U | std::uint32_t{out[1]} << 16U | std::uint32_t{out[2]} << 8U |
         out[3];
}

TEST(CodePageApi, EveryByteIsWhatIconvSays) {
  int compared = 0;
  for (int page = 0; page < korvane_codepage_count(); ++page) {
    // Naming the byte order keeps a byte order mark out of the output, which would break the
    // length check of 4.
    iconv_t cd = iconv_open("UTF-32BE", Describe(page).iconv_name);
    if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
      continue;                                 // this host's iconv lacks the charset
    }
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      EXPECT_EQ(Character(page, byte), IconvCharacter(cd, byte))
          << Describe(page).name << " byte " << b;
    }
    iconv_close(cd);
    ++compared;
  }
  if (compared == 0) {
    GTEST_SKIP() << "iconv has none of the code pages";
  }
}

TEST(CodePageApi, LettersDecodeToTheLithuanianLettersOfTheEntry) {
  // Nine capitals, then the nine small letters in the same order, so j and j + 9 are a pair: 0x104
  // is Ą and 0x105 is ą. The order has to match that of entry.letters.
  constexpr std::array<std::uint32_t, KORVANE_LETTER_COUNT> letters = {
      0x104, 0x10C, 0x118, 0x116, 0x12E, 0x160, 0x172, 0x16A, 0x17D,
      0x105, 0x10D, 0x119, 0x117, 0x12F, 0x161, 0x173, 0x16B, 0x17E};
  for (int page = 0; page < korvane_codepage_count(); ++page) {
    korvane_entry_info entry = KORVANE_ENTRY_INFO_INIT;
    if (korvane_entry_describe(Describe(page).entry, &entry) != KORVANE_OK) {
      continue;  // a page of no entry
    }
    // The bytes come from the entry and the decoding from the page, so pages sharing an entry must
    // keep the 18 letters at the same bytes.
    for (std::size_t j = 0; j < letters.size(); ++j) {
      EXPECT_EQ(Character(page, entry.letters[j]), letters[j]) << page << " " << j;
    }
  }
  // A value the call must leave alone when it refuses the byte.
  std::uint32_t character = 7;
  EXPECT_EQ(korvane_codepage_unicode(KORVANE_WINDOWS_1257, 0x81, &character),
            KORVANE_ERROR_UNDEFINED_BYTE);
  EXPECT_EQ(character, 7U);
  EXPECT_EQ(Character(KORVANE_WINDOWS_1257, 0x84), 0x201EU);
  EXPECT_EQ(Character(KORVANE_ISO_8859_13, 0x84), 0x84U);
  EXPECT_EQ(Character(KORVANE_CP866, 0xE0), 0x440U);
  EXPECT_EQ(Character(KORVANE_KOI8_R, 0xC1), 0x430U);
  EXPECT_EQ(Character(KORVANE_WINDOWS_1252, 0x81), Undefined);
  EXPECT_EQ(korvane_codepage_unicode(korvane_codepage_count(), 0x41, &character),
            KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_codepage_unicode(KORVANE_UTF8, 0x41, &character),
            KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_codepage_unicode(KORVANE_CP775, 0x41, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
}

TEST(CodePageApi, NamesAndEntries) {
  struct Row {
    int page;
    const char* name;
    const char* iconvName;
    const char* pythonName;
    int entry;
  };
  const std::array<Row, 21> rows{{
      {KORVANE_UTF8, "utf-8", "UTF-8", "utf_8", -1},
      {KORVANE_CP770, "cp770", "CP770", "cp770", 2},
      {KORVANE_CP771, "cp771", "CP771", "cp771", 3},
      {KORVANE_CP772, "cp772", "CP772", "cp772", 1},
      {KORVANE_CP773, "cp773", "CP773", "cp773", 3},
      {KORVANE_CP774, "cp774", "CP774", "cp774", 1},
      {KORVANE_CP775, "cp775", "CP775", "cp775", 1},
      {KORVANE_ISO_8859_13, "iso-8859-13", "ISO-8859-13", "iso8859_13", 4},
      {KORVANE_WINDOWS_1257, "windows-1257", "WINDOWS-1257", "cp1257", 4},
      {KORVANE_ISO_8859_4, "iso-8859-4", "ISO-8859-4", "iso8859_4", 5},
      {KORVANE_CP437, "cp437", "CP437", "cp437", -1},
      {KORVANE_CP850, "cp850", "CP850", "cp850", -1},
      {KORVANE_CP852, "cp852", "CP852", "cp852", -1},
      {KORVANE_CP866, "cp866", "CP866", "cp866", -1},
      {KORVANE_KOI8_R, "koi8-r", "KOI8-R", "koi8_r", -1},
      {KORVANE_WINDOWS_1250, "windows-1250", "WINDOWS-1250", "cp1250", -1},
      {KORVANE_WINDOWS_1251, "windows-1251", "WINDOWS-1251", "cp1251", -1},
      {KORVANE_WINDOWS_1252, "windows-1252", "WINDOWS-1252", "cp1252", -1},
      {KORVANE_ISO_8859_1, "iso-8859-1", "ISO-8859-1", "latin_1", -1},
      {KORVANE_ISO_8859_2, "iso-8859-2", "ISO-8859-2", "iso8859_2", -1},
      {KORVANE_ISO_8859_5, "iso-8859-5", "ISO-8859-5", "iso8859_5", -1},
  }};
  // The pages of 1.0 keep their numbers; later ones come after them.
  ASSERT_GE(korvane_codepage_count() + 1, static_cast<int>(rows.size()));
  // Starts at KORVANE_UTF8, which the count leaves out, hence the + 1 above.
  for (int page = KORVANE_UTF8; page < korvane_codepage_count(); ++page) {
    const korvane_codepage_info info = Describe(page);
    ASSERT_NE(info.name, nullptr) << page;
    // The flag is passed for every page because UTF-8 is among them and is unknown to a lookup
    // without it.
    EXPECT_EQ(Find(info.name, KORVANE_FIND_UTF8), page);
    EXPECT_EQ(Find(info.iconv_name, KORVANE_FIND_UTF8), page);
    EXPECT_EQ(Find(info.python_name, KORVANE_FIND_UTF8), page) << info.python_name;
    // Each alias names this page, not one listed before it.
    for (std::string_view aliases = info.aliases; !aliases.empty();) {
      const std::string_view alias = aliases.substr(0, aliases.find(' '));
      EXPECT_EQ(Find(alias, KORVANE_FIND_UTF8), page) << alias;
      // Drops the alias and its space. The last alias has no space after it, so its size plus 1
      // would pass the end, which remove_prefix doesn't allow; min stops there and the loop
      // finishes.
      aliases.remove_prefix(std::min(aliases.size(), alias.size() + 1));
    }
  }
  for (const Row& row : rows) {
    const korvane_codepage_info info = Describe(row.page);
    EXPECT_STREQ(info.name, row.name);
    EXPECT_STREQ(info.iconv_name, row.iconvName);
    EXPECT_STREQ(info.python_name, row.pythonName);
    EXPECT_EQ(info.entry, row.entry);
    // Every name it gives is found again.
    EXPECT_EQ(Find(info.name, KORVANE_FIND_UTF8), row.page);
    EXPECT_EQ(Find(info.iconv_name, KORVANE_FIND_UTF8), row.page);
  }
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  EXPECT_EQ(korvane_codepage_describe(korvane_codepage_count(), &info),
            KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_codepage_describe(-2, &info), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(info.name, nullptr);
  EXPECT_EQ(korvane_codepage_describe(0, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
}

// A caller compiled against a later header passes a larger struct: the fields the library knows
// are filled and the rest is left as the caller set it.
TEST(CodePageApi, DescribeFillsNoMoreThanTheCallersSize) {
  // Puts a field right behind the struct the library knows, where a write past its end would land.
  struct Later {
    korvane_codepage_info info;
    int added;
  } later{};
  later.info.struct_size = sizeof later;
  later.added = 42;
  ASSERT_EQ(korvane_codepage_describe(KORVANE_CP775, &later.info), KORVANE_OK);
  EXPECT_STREQ(later.info.name, "cp775");
  EXPECT_EQ(later.added, 42);
  EXPECT_EQ(later.info.struct_size, sizeof later);
  korvane_codepage_info smaller = KORVANE_CODEPAGE_INFO_INIT;
  // A size that stops just before entry leaves that field no room, so the call is refused, not
  // half filled.
  smaller.struct_size = offsetof(korvane_codepage_info, entry);
  EXPECT_EQ(korvane_codepage_describe(KORVANE_CP775, &smaller), KORVANE_ERROR_INVALID_ARGUMENT);
}

TEST(CodePageApi, LookupByEveryCommonSpelling) {
  // Case and separator may vary, but the last rows mark the limits: bare digits, the entry name
  // lat7 and cp775 with a digit more are no page, and utf-8 needs its flag. -2 is Find's answer
  // for an unknown name.
  const std::array<std::pair<std::string_view, int>, 41> names{{
      {"CP775", KORVANE_CP775},
      {"IBM775", KORVANE_CP775},
      {"ibm-775", KORVANE_CP775},
      {"cp-775", KORVANE_CP775},
      {"csPC775Baltic", KORVANE_CP775},
      {"cp770", KORVANE_CP770},
      {"KBL", KORVANE_CP771},
      {"ibm771", KORVANE_CP771},
      {"CP773", KORVANE_CP773},
      {"cp772", KORVANE_CP772},
      {"IBM774", KORVANE_CP774},
      {"ISO-8859-13", KORVANE_ISO_8859_13},
      {"iso8859_13", KORVANE_ISO_8859_13},
      {"ISO_8859-13", KORVANE_ISO_8859_13},
      {"latin7", KORVANE_ISO_8859_13},
      {"L7", KORVANE_ISO_8859_13},
      {"windows-1257", KORVANE_WINDOWS_1257},
      {"CP1257", KORVANE_WINDOWS_1257},
      {"WINDOWS-1257", KORVANE_WINDOWS_1257},
      {"iso-8859-4", KORVANE_ISO_8859_4},
      {"ISO8859_4", KORVANE_ISO_8859_4},
      {"latin4", KORVANE_ISO_8859_4},
      {"l4", KORVANE_ISO_8859_4},
      {"IBM437", KORVANE_CP437},
      {"cp850", KORVANE_CP850},
      {"IBM852", KORVANE_CP852},
      {"cp866", KORVANE_CP866},
      {"KOI8-R", KORVANE_KOI8_R},
      {"koi8_r", KORVANE_KOI8_R},
      {"cp1250", KORVANE_WINDOWS_1250},
      {"windows-1251", KORVANE_WINDOWS_1251},
      {"CP1252", KORVANE_WINDOWS_1252},
      {"latin1", KORVANE_ISO_8859_1},
      {"latin_1", KORVANE_ISO_8859_1},
      {"ISO-8859-2", KORVANE_ISO_8859_2},
      {"cyrillic", KORVANE_ISO_8859_5},
      {"iso8859_5", KORVANE_ISO_8859_5},
      {"775", -2},
      {"lat7", -2},
      {"cp7750", -2},
      {"utf-8", -2},
  }};
  for (const auto& [name, page] : names) {
    EXPECT_EQ(Find(name), page) << name;
  }
  for (const std::string_view utf8 : {"utf-8", "UTF8", "Utf_8"}) {
    EXPECT_EQ(Find(utf8, KORVANE_FIND_UTF8), KORVANE_UTF8) << utf8;
  }
  EXPECT_EQ(Find("utf--8", KORVANE_FIND_UTF8), -2);
  int page = 0;
  // A null name with length 0 counts as an empty name, which is merely unknown; with length 1
  // there would be a byte to read, so the argument is invalid.
  EXPECT_EQ(korvane_codepage_find(nullptr, 0, 0, &page), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_codepage_find(nullptr, 1, 0, &page), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_codepage_find("cp775", 5, 0, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  // Refused although the name is a known one: this lookup doesn't take that flag.
  EXPECT_EQ(korvane_codepage_find("cp775", 5, KORVANE_FIND_ASCII, &page),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(Find(""), -2);
  EXPECT_EQ(Find("--"), -2);
  // The view is "cp77"; reading on to the terminator would find CP775.
  EXPECT_EQ(Find(std::string_view("cp775", 4)), -2);  // only the length counts
}

}  // namespace
