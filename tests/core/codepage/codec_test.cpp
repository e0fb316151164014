// The codec on its own: the one UTF-8 reader every part of the core uses, a character cut
// between pieces at every position, and the fast decoding path against the plain loop on every
// page.
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "codepage/code_pages.h"
#include "codepage/codec.h"
#include "codepage/utf8_rules.h"

namespace {

using korvane::core::CodecProgress;
using korvane::core::CodecStop;
using korvane::core::Utf8Pending;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ReadUtf8, LengthCharacterOrWhyNot) {
  struct Case {
    std::string_view bytes;
    int length;
    std::uint32_t character;
  };
  const std::vector<Case> cases = {
      {"a", 1, 'a'},
      {"\xC4\x85z", 2, 0x105},           // ą, and what follows is not read
      {"\xE2\x80\x9E", 3, 0x201E},       // „
      {"\xF0\x9F\x98\x80", 4, 0x1F600},  // four bytes
      {"\xC4", -1, 0},                   // cut after the lead
      {"\xF0\x9F\x98", -3, 0},           // cut after three of four
      {"\xC0\xAF", 0, 0},                // overlong '/'
      {"\xC1\xBF", 0, 0},
      {"\xE0\x80\x80", 0, 0},      // overlong in three bytes
      {"\xE0\x9F", 0, 0},          // overlong even before it ends
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\x80", 0, 0},          // a continuation first
      {"\xE2\x28\xA1", 0, 0},  // a third byte that does not continue
      {"", 0, 0},
  };
  for (const Case& test : cases) {
    const korvane::core::Utf8Read read = korvane::core::ReadUtf8(Bytes(test.bytes));
    EXPECT_EQ(read.length, test.length) << testing::PrintToString(std::string(test.bytes));
    EXPECT_EQ(read.character, test.character) << testing::PrintToString(std::string(test.bytes));
  }
}

// What a whole input gives, and what it gives fed in pieces cut at the given places.
struct Fed {
  std::vector<std::uint8_t> out;
  CodecStop stop = CodecStop::Done;
  std::size_t errorAt = 0;  // in the whole input
};

template <typename Step>
Fed Feed(std::string_view text, const std::vector<std::size_t>& cuts, Step step) {
  Fed fed;
  Utf8Pending pending;
  std::size_t from = 0;
  std::vector<std::size_t> ends = cuts;
  ends.push_back(text.size());
  for (const std::size_t end : ends) {
    const std::size_t before = pending.size;
    std::vector<std::uint8_t> out(64);
    const CodecProgress progress = step(pending, Bytes(text.substr(from, end - from)), out);
    fed.out.insert(fed.out.end(), out.begin(), out.begin() + static_cast<long>(progress.produced));
    if (progress.stop != CodecStop::Done) {
      fed.stop = progress.stop;
      fed.errorAt = from - before + progress.errorIndex;
      return fed;
    }
    from = end;
  }
  return fed;
}

// Every place a text can be cut in two, and in three around each multi-byte character, gives
// the bytes and the stop the whole text gives: encoding into a page and copying UTF-8.
TEST(Codec, CharactersCutBetweenPiecesAreCompleted) {
  const auto encode = [](Utf8Pending& pending, std::span<const std::uint8_t> in,
                         std::span<std::uint8_t> out) {
    return korvane::core::EncodeCodePage(korvane::core::Cp775, false, pending, in, out);
  };
  const auto copy = [](Utf8Pending& pending, std::span<const std::uint8_t> in,
                       std::span<std::uint8_t> out) {
    return korvane::core::CopyUtf8(pending, in, out);
  };
  const std::vector<std::string_view> texts = {
      "\xC5\xBD\xC4\x85sys \xE2\x80\x9Ežalia\xE2\x80\x9C",  // Žąsys „žalia“
      "ab\xC5\xBD\xC5",                                     // ends cut: stays pending
      "ab\xC5\xBD\xC5x",                                    // a cut character that never ends
      "a\xE2\x82\xACz",                                     // € is no cp775 character
  };
  for (const std::string_view text : texts) {
    for (const bool encoding : {true, false}) {
      const Fed whole = encoding ? Feed(text, {}, encode) : Feed(text, {}, copy);
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        for (std::size_t second = cut; second <= std::min(text.size(), cut + 3); ++second) {
          const std::vector<std::size_t> cuts = {cut, second};
          const Fed pieces = encoding ? Feed(text, cuts, encode) : Feed(text, cuts, copy);
          EXPECT_EQ(pieces.out, whole.out) << cut << " " << second;
          EXPECT_EQ(pieces.stop, whole.stop) << cut << " " << second;
          EXPECT_EQ(pieces.errorAt, whole.errorAt) << cut << " " << second;
        }
      }
    }
  }
}

TEST(Codec, StopsNameWhereTheOffendingCharacterStarts) {
  const auto encode = [](Utf8Pending& pending, std::span<const std::uint8_t> in,
                         std::span<std::uint8_t> out) {
    return korvane::core::EncodeCodePage(korvane::core::Cp775, false, pending, in, out);
  };
  const Fed noMapping = Feed("ab\xE2\x82\xAC", {3}, encode);
  EXPECT_EQ(noMapping.stop, CodecStop::NoMapping);
  EXPECT_EQ(noMapping.errorAt, 2U);
  const Fed invalid = Feed("ab\xC5x", {3}, encode);
  EXPECT_EQ(invalid.stop, CodecStop::InvalidUtf8);
  EXPECT_EQ(invalid.errorAt, 2U);
  EXPECT_EQ(invalid.out, (std::vector<std::uint8_t>{'a', 'b'}));
}

// The block path decides nothing the byte loop would not: the same output, stop and
// substitutions on every page, at every alignment and output size.
TEST(Codec, FastDecodingIsTheByteLoopOnEveryPage) {
  std::mt19937 random(775);
  std::vector<std::uint8_t> input(700);
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Mostly ASCII, with runs of high bytes.
    input[i] = static_cast<std::uint8_t>(i % 97 < 60 ? 'a' + random() % 26 : random() % 256);
  }
  for (std::size_t page = 0; page < korvane::core::CodePageCount; ++page) {
    const auto id = static_cast<korvane::core::CodePageId>(page);
    for (const bool substitute : {false, true}) {
      for (const std::size_t start : {0U, 1U, 7U}) {
        for (const std::size_t room : {std::size_t{40}, std::size_t{300}, std::size_t{2200}}) {
          const std::span<const std::uint8_t> in = std::span(input).subspan(start);
          std::string fast(room, '\0');
          std::string plain(room, '\0');
          const CodecProgress a = korvane::core::DecodeCodePage(id, substitute, in, fast);
          const CodecProgress b = korvane::core::DecodeCodePageReference(id, substitute, in, plain);
          ASSERT_EQ(a.consumed, b.consumed) << page;
          ASSERT_EQ(a.produced, b.produced) << page;
          EXPECT_EQ(a.stop, b.stop) << page;
          EXPECT_EQ(a.substitutions, b.substitutions) << page;
          EXPECT_EQ(a.errorIndex, b.errorIndex) << page;
          EXPECT_EQ(fast.substr(0, a.produced), plain.substr(0, b.produced)) << page;
        }
      }
    }
  }
}

}  // namespace
