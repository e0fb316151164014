#include <iconv.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

// The character iconv gives for one byte, KORVANE_UNDEFINED where it refuses the byte.
std::uint32_t IconvCharacter(iconv_t cd, unsigned char byte) {
  char in = static_cast<char>(byte);
  std::array<unsigned char, 8> out{};
  char* from = &in;
  auto* to = reinterpret_cast<char*>(out.data());
  std::size_t inLeft = 1;
  std::size_t outLeft = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &from, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) ||
      out.size() - outLeft != 4) {
    return KORVANE_UNDEFINED;
  }
  return std::uint32_t{out[0]} << 24U | std::uint32_t{out[1]} << 16U | std::uint32_t{out[2]} << 8U |
         out[3];
}

TEST(CodePageApi, EveryByteIsWhatIconvSays) {
  int compared = 0;
  for (int page = 0; page < KORVANE_CODEPAGE_COUNT; ++page) {
    iconv_t cd = iconv_open("UTF-32BE", korvane_codepage_iconv_name(page));
    if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
      continue;                                 // this host's iconv lacks the charset
    }
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      EXPECT_EQ(korvane_codepage_unicode(page, byte), IconvCharacter(cd, byte))
          << korvane_codepage_name(page) << " byte " << b;
    }
    iconv_close(cd);
    ++compared;
  }
  if (compared == 0) {
    GTEST_SKIP() << "iconv has none of the code pages";
  }
}

TEST(CodePageApi, LettersDecodeToTheLithuanianLettersOfTheEntry) {
  constexpr std::array<std::uint32_t, KORVANE_LETTER_COUNT> letters = {
      0x104, 0x10C, 0x118, 0x116, 0x12E, 0x160, 0x172, 0x16A, 0x17D,
      0x105, 0x10D, 0x119, 0x117, 0x12F, 0x161, 0x173, 0x16B, 0x17E};
  for (int page = 0; page < KORVANE_CODEPAGE_COUNT; ++page) {
    const unsigned char* const codes = korvane_entry_letters(korvane_codepage_entry(page));
    ASSERT_NE(codes, nullptr);
    for (std::size_t j = 0; j < letters.size(); ++j) {
      EXPECT_EQ(korvane_codepage_unicode(page, codes[j]), letters[j]) << page << " " << j;
    }
  }
  EXPECT_EQ(korvane_codepage_unicode(KORVANE_WINDOWS_1257, 0x81), KORVANE_UNDEFINED);
  EXPECT_EQ(korvane_codepage_unicode(KORVANE_WINDOWS_1257, 0x84), 0x201EU);
  EXPECT_EQ(korvane_codepage_unicode(KORVANE_ISO_8859_13, 0x84), 0x84U);
  EXPECT_EQ(korvane_codepage_unicode(9, 0x41), KORVANE_UNDEFINED);
  EXPECT_EQ(korvane_codepage_unicode(-1, 0x41), KORVANE_UNDEFINED);
}

TEST(CodePageApi, NamesAndEntries) {
  struct Row {
    int page;
    const char* name;
    const char* iconvName;
    const char* pythonName;
    int entry;
  };
  const std::array<Row, KORVANE_CODEPAGE_COUNT> rows{{
      {KORVANE_CP770, "cp770", "CP770", "cp770", 2},
      {KORVANE_CP771, "cp771", "CP771", "cp771", 3},
      {KORVANE_CP772, "cp772", "CP772", "cp772", 1},
      {KORVANE_CP773, "cp773", "CP773", "cp773", 3},
      {KORVANE_CP774, "cp774", "CP774", "cp774", 1},
      {KORVANE_CP775, "cp775", "CP775", "cp775", 1},
      {KORVANE_ISO_8859_13, "iso-8859-13", "ISO-8859-13", "iso8859_13", 4},
      {KORVANE_WINDOWS_1257, "windows-1257", "WINDOWS-1257", "cp1257", 4},
      {KORVANE_ISO_8859_4, "iso-8859-4", "ISO-8859-4", "iso8859_4", 5},
  }};
  for (const Row& row : rows) {
    EXPECT_STREQ(korvane_codepage_name(row.page), row.name);
    EXPECT_STREQ(korvane_codepage_iconv_name(row.page), row.iconvName);
    EXPECT_STREQ(korvane_codepage_python_name(row.page), row.pythonName);
    EXPECT_EQ(korvane_codepage_entry(row.page), row.entry);
  }
  EXPECT_EQ(korvane_codepage_name(9), nullptr);
  EXPECT_EQ(korvane_codepage_iconv_name(-1), nullptr);
  EXPECT_EQ(korvane_codepage_python_name(9), nullptr);
  EXPECT_EQ(korvane_codepage_entry(9), -1);
}

TEST(CodePageApi, LookupByEveryCommonSpelling) {
  const std::array<std::pair<std::string_view, int>, 26> names{{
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
      {"775", -1},
      {"lat7", -1},
      {"cp7750", -1},
  }};
  for (const auto& [name, page] : names) {
    EXPECT_EQ(korvane_find_codepage(name.data(), name.size()), page) << name;
  }
  EXPECT_EQ(korvane_find_codepage(nullptr, 0), -1);
  EXPECT_EQ(korvane_find_codepage("", 0), -1);
  EXPECT_EQ(korvane_find_codepage("--", 2), -1);
  EXPECT_EQ(korvane_find_codepage("cp775", 4), -1);  // only the length counts
}

}  // namespace
