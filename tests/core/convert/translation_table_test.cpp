#include <string>

#include <gtest/gtest.h>

#include "convert/translation_table.h"

namespace korvane::core {
namespace {

std::string Translate(const TranslationTable& table, std::string text) {
  TranslateBytes(table, {reinterpret_cast<unsigned char*>(text.data()), text.size()});
  return text;
}

std::string RowText(CharsetId id) {
  const LetterRow& row = CharsetRegistry[id].letterRow;
  return {row.begin(), row.end()};
}

TEST(TranslationTable, SourceEqualToTargetIsIdentity) {
  for (CharsetId id = FirstEightBitCharset; id < CharsetCount; ++id) {
    const TranslationTable table = BuildTranslation(id, id);
    for (std::size_t b = 0; b < 256; ++b) {
      ASSERT_EQ(table[b], b);
    }
  }
}

TEST(TranslationTable, EveryRowToAsciiGivesBareLetters) {
  for (CharsetId id = FirstEightBitCharset; id < CharsetCount; ++id) {
    EXPECT_EQ(Translate(BuildTranslation(id, AsciiCharset), RowText(id)), "ACEEISUUZaceeisuuz");
  }
}

TEST(TranslationTable, CpBalticToLatin7) {
  const TranslationTable table = BuildTranslation(1, 4);
  EXPECT_EQ(table[0xD0], 0xE0);  // ą
  EXPECT_EQ(table[0xE0], 0xE0);  // not a letter of the source: left alone
  // A second pass converts again: Š 0xBE becomes 0xD0, which the source reads as ą.
  EXPECT_EQ(Translate(table, "\xBE"), "\xD0");
  EXPECT_EQ(Translate(table, Translate(table, "\xBE")), "\xE0");
  EXPECT_EQ(Translate(table, "Ne\r\n\xBE"), "Ne\r\n\xD0");
}

}  // namespace
}  // namespace korvane::core
