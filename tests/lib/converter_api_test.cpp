/*
 * Runs the streaming converter of the C API from creation to release and checks its output, its
 * counts and the error it keeps. Many tests go through RunPieces, which cuts the input in two,
 * feeds both pieces to one converter, flushes with the second and gathers the results into an
 * Outcome, so the cut can move through a character and the result must stay the same. Expected
 * bytes come from a round trip, from iconv or from written-out values. Tests that need tiny
 * buffers, bad arguments or a reset call the API directly.
 */
#include <iconv.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

// Our own sentence: "Žąsys ėjo į šilą, o čia — ūkas ir ęsti ųsai." in UTF-8.
constexpr std::string_view Sentence =
    "\xC5\xBD\xC4\x85sys \xC4\x97jo \xC4\xAF \xC5\xA1il\xC4\x85, o \xC4\x8Dia ir \xC5\xAB"
    "kas. \xC4\x84\xC4\x8C\xC4\x98\xC4\x96\xC4\xAE\xC5\xA0\xC5\xB2\xC5\xAA\xC5\xBD";

// What one whole stream gave. bytes and consumed are summed over the pieces, while errorOffset is
// the converter's own, counted from the start of the stream and not of the piece.
struct Outcome {
  korvane_status status = KORVANE_OK;
  std::string bytes;
  std::uint64_t consumed = 0;
  std::uint64_t errorOffset = 0;
  std::uint32_t errorValue = 0;
  std::uint64_t substitutions = 0;
};

// Converts the input in two pieces cut at the given position, the second with KORVANE_FLUSH.
Outcome RunPieces(int from, int to, std::string_view input, std::size_t cut, unsigned flags = 0) {
  Outcome outcome;
  korvane_converter* converter = nullptr;
  EXPECT_EQ(korvane_converter_create(from, to, flags, &converter), KORVANE_OK);
  // A cut of 0 or of the full size makes one piece empty, which is a case of its own: an empty
  // last piece still carries the flush. A cut past the end would throw in substr.
  const std::array<std::string_view, 2> pieces = {input.substr(0, cut), input.substr(cut)};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    std::string out(KORVANE_CONVERT_BOUND(piece.size()), '\0');
    std::size_t consumed = 0;
    std::size_t produced = 0;
    // Only the last piece is flushed. Flushing the first would report a character cut in half as
    // truncated, when its other bytes are still to come.
    outcome.status =
        korvane_convert(converter, piece.data(), piece.size(), &consumed, out.data(), out.size(),
                        &produced, i + 1 == pieces.size() ? KORVANE_FLUSH : 0);
    // Done before the status is looked at, since a failing call has still written what came before
    // the error.
    outcome.bytes.append(out.data(), produced);
    outcome.consumed += consumed;
    if (outcome.status != KORVANE_OK) {
      break;
    }
  }
  korvane_status error = KORVANE_OK;
  EXPECT_EQ(korvane_converter_error(converter, &error, &outcome.errorOffset, &outcome.errorValue),
            KORVANE_OK);
  EXPECT_EQ(error, outcome.status);
  EXPECT_EQ(korvane_converter_substitutions(converter, &outcome.substitutions), KORVANE_OK);
  korvane_converter_free(converter);
  return outcome;
}

Outcome Encode(int page, std::string_view input, std::size_t cut, unsigned flags = 0) {
  return RunPieces(KORVANE_UTF8, page, input, cut, flags);
}

Outcome Decode(int page, std::string_view input, std::size_t cut, unsigned flags = 0) {
  return RunPieces(page, KORVANE_UTF8, input, cut, flags);
}

// The pages that hold the 18 letters: the members of the entries.
bool IsMember(int page) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  // Above 0, since -1 means no entry and 0 is the ASCII entry.
  return korvane_codepage_describe(page, &info) == KORVANE_OK && info.entry > 0;
}

const char* IconvName(int page) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  korvane_codepage_describe(page, &info);
  return info.iconv_name;
}

TEST(ConverterApi, EncodeThenDecodeSplitAtEveryPosition) {
  for (int page = 0; page < korvane_codepage_count(); ++page) {
    if (!IsMember(page)) {
      continue;
    }
    const Outcome whole = Encode(page, Sentence, 0);
    ASSERT_EQ(whole.status, KORVANE_OK) << page;
    ASSERT_LT(whole.bytes.size(), Sentence.size());
    // Some cuts fall inside a letter: a cut of 1 leaves C5 in the first piece and BD in the
    // second, and the converter has to carry the first byte over. The <= takes in the cut at the
    // very end.
    for (std::size_t cut = 0; cut <= Sentence.size(); ++cut) {
      const Outcome encoded = Encode(page, Sentence, cut);
      ASSERT_EQ(encoded.status, KORVANE_OK) << page << " cut " << cut;
      ASSERT_EQ(encoded.bytes, whole.bytes) << page << " cut " << cut;
      EXPECT_EQ(encoded.consumed, Sentence.size());
    }
    for (std::size_t cut = 0; cut <= whole.bytes.size(); ++cut) {
      const Outcome decoded = Decode(page, whole.bytes, cut);
      ASSERT_EQ(decoded.status, KORVANE_OK);
      ASSERT_EQ(decoded.bytes, Sentence) << page << " cut " << cut;
    }
  }
}

TEST(ConverterApi, DecodingEveryByteOfEveryPageAgreesWithIconv) {
  std::string all;
  for (unsigned b = 1; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  // The right side is built in full before it's appended, so the text is 255 + 40 + 255 = 550
  // bytes, the byte values twice around a plain ASCII run.
  all += std::string(40, 'a') + all;  // the fast path too
  for (int page = 0; page < korvane_codepage_count(); ++page) {
    // The cut is at 550 / 3 = 183, and substitution lets the decoder get past the bytes a page
    // leaves undefined.
    const Outcome ours = Decode(page, all, all.size() / 3, KORVANE_SUBSTITUTE);
    ASSERT_EQ(ours.status, KORVANE_OK);
    iconv_t cd = iconv_open("UTF-8", IconvName(page));
    if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
      continue;
    }
    std::string expected;
    for (const char c : all) {
      std::array<char, 8> out{};
      char in = c;
      char* from = &in;
      char* to = out.data();
      std::size_t inLeft = 1;
      std::size_t outLeft = out.size();
      if (iconv(cd, &from, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        // U+FFFD in UTF-8, which the decoder writes for an undefined byte when substituting.
        expected += "\xEF\xBF\xBD";
      } else {
        expected.append(out.data(), out.size() - outLeft);
      }
    }
    iconv_close(cd);
    EXPECT_EQ(ours.bytes, expected) << IconvName(page);
  }
}

TEST(ConverterApi, AnUndefinedByteStopsDecodingWithItsOffset) {
  const std::string input = std::string(37, 'x') + "\xC0\x81zz";
  // 0xC0 is at 37 and the undefined 0x81 at 38. With the cut at 20 it's byte 18 of the second
  // piece, yet the offset must be 38; consumed is 38 too, so the undefined byte isn't taken.
  const Outcome stopped = Decode(KORVANE_WINDOWS_1257, input, 20);
  EXPECT_EQ(stopped.status, KORVANE_ERROR_UNDEFINED_BYTE);
  EXPECT_EQ(stopped.errorOffset, 38U);
  EXPECT_EQ(stopped.errorValue, 0x81U);
  EXPECT_EQ(stopped.consumed, 38U);
  EXPECT_EQ(stopped.bytes, std::string(37, 'x') + "\xC4\x84");

  const Outcome substituted = Decode(KORVANE_WINDOWS_1257, input, 38, KORVANE_SUBSTITUTE);
  EXPECT_EQ(substituted.status, KORVANE_OK);
  EXPECT_EQ(substituted.substitutions, 1U);
  EXPECT_EQ(substituted.bytes, std::string(37, 'x') + "\xC4\x84\xEF\xBF\xBDzz");
}

TEST(ConverterApi, EncodingErrorsSayWhereAndWhat) {
  // U+0416 (Ж) is in CP771 but not in CP775; the character is split across the two pieces.
  const std::string input =
      "ab\xD0\x96"
      "cd";
  EXPECT_EQ(Encode(KORVANE_CP771, input, 3).status, KORVANE_OK);
  const Outcome missing = Encode(KORVANE_CP775, input, 3);
  EXPECT_EQ(missing.status, KORVANE_ERROR_NO_MAPPING);
  // Where the character starts, in the first piece, though only the second piece completes it. The
  // value is the code point and not a byte.
  EXPECT_EQ(missing.errorOffset, 2U);
  EXPECT_EQ(missing.errorValue, 0x416U);
  EXPECT_EQ(missing.bytes, "ab");
  const Outcome substituted = Encode(KORVANE_CP775, input, 3, KORVANE_SUBSTITUTE);
  EXPECT_EQ(substituted.status, KORVANE_OK);
  EXPECT_EQ(substituted.bytes, "ab?cd");
  EXPECT_EQ(substituted.substitutions, 1U);

  // offset is where the bad sequence starts and value is its first byte, even when a later byte
  // gives it away.
  struct Bad {
    std::string_view input;
    korvane_status status;
    std::uint64_t offset;
    std::uint32_t value;
  };
  // The last row differs from the one with C4 before z: there the z shows that the sequence is
  // broken, while a C4 at the end could still be completed and fails only because of the flush.
  const std::array<Bad, 6> bad{{
      {"abc\x80", KORVANE_ERROR_INVALID_UTF8, 3, 0x80},
      {"a\xC0\xAF", KORVANE_ERROR_INVALID_UTF8, 1, 0xC0},          // overlong
      {"a\xED\xA0\x80", KORVANE_ERROR_INVALID_UTF8, 1, 0xED},      // surrogate
      {"a\xC4z", KORVANE_ERROR_INVALID_UTF8, 1, 0xC4},             // cut short
      {"a\xF4\x90\x80\x80", KORVANE_ERROR_INVALID_UTF8, 1, 0xF4},  // above U+10FFFF
      {"ab\xC4", KORVANE_ERROR_TRUNCATED_UTF8, 2, 0xC4},
  }};
  // UTF-8 to a code page and UTF-8 checked as it is copied stop alike.
  for (const int to : {static_cast<int>(KORVANE_CP775), static_cast<int>(KORVANE_UTF8)}) {
    for (const Bad& row : bad) {
      for (std::size_t cut = 0; cut <= row.input.size(); ++cut) {
        const Outcome outcome = RunPieces(KORVANE_UTF8, to, row.input, cut);
        EXPECT_EQ(outcome.status, row.status) << row.input << " cut " << cut;
        EXPECT_EQ(outcome.errorOffset, row.offset) << row.input << " cut " << cut;
        EXPECT_EQ(outcome.errorValue, row.value) << row.input << " cut " << cut;
        // Everything before the bad sequence is ASCII, the same in CP775 and UTF-8, so a prefix of
        // the input serves for both targets.
        EXPECT_EQ(outcome.bytes, row.input.substr(0, static_cast<std::size_t>(row.offset)))
            << row.input << " cut " << cut;
      }
    }
  }
}

TEST(ConverterApi, Utf8ToUtf8CopiesWhatIsValid) {
  for (std::size_t cut = 0; cut <= Sentence.size(); ++cut) {
    const Outcome copied = RunPieces(KORVANE_UTF8, KORVANE_UTF8, Sentence, cut);
    ASSERT_EQ(copied.status, KORVANE_OK) << cut;
    ASSERT_EQ(copied.bytes, Sentence) << cut;
  }
}

// Each byte becomes the byte of the same character in the other page; a byte the source leaves
// undefined and a character the target lacks stop with what they are, or become '?'.
TEST(ConverterApi, PageToPageGoesThroughTheCharacters) {
  for (int from = 0; from < korvane_codepage_count(); ++from) {
    if (!IsMember(from)) {
      continue;
    }
    const Outcome text = Encode(from, Sentence, 0);
    ASSERT_EQ(text.status, KORVANE_OK);
    for (int to = 0; to < korvane_codepage_count(); ++to) {
      if (!IsMember(to)) {
        continue;
      }
      const Outcome direct = RunPieces(from, to, text.bytes, text.bytes.size() / 2);
      EXPECT_EQ(direct.status, KORVANE_OK) << from << " to " << to;
      EXPECT_EQ(direct.bytes, Encode(to, Sentence, 0).bytes) << from << " to " << to;
    }
  }
  // The literal is split because a hex escape takes every hex digit after it, and b is one.
  const std::string input =
      "a\xD4"
      "b";  // Ō in Windows-1257, which CP770 lacks
  const Outcome lacking = RunPieces(KORVANE_WINDOWS_1257, KORVANE_CP770, input, 1);
  EXPECT_EQ(lacking.status, KORVANE_ERROR_NO_MAPPING);
  EXPECT_EQ(lacking.errorOffset, 1U);
  // The code point of Ō, since the byte 0xD4 did decode; below, 0x81 stands for no character, so
  // the value is the byte itself.
  EXPECT_EQ(lacking.errorValue, 0x14CU);
  EXPECT_EQ(lacking.bytes, "a");
  const Outcome undefined = RunPieces(KORVANE_WINDOWS_1257, KORVANE_CP775, "ab\x81", 1);
  EXPECT_EQ(undefined.status, KORVANE_ERROR_UNDEFINED_BYTE);
  EXPECT_EQ(undefined.errorOffset, 2U);
  EXPECT_EQ(undefined.errorValue, 0x81U);
  const Outcome substituted = RunPieces(KORVANE_WINDOWS_1257, KORVANE_CP770,
                                        "\x81"
                                        "a\xD4",
                                        2, KORVANE_SUBSTITUTE);
  EXPECT_EQ(substituted.status, KORVANE_OK);
  // Both failures become '?' here, the undefined byte as well as the missing character, unlike the
  // U+FFFD written when decoding to UTF-8.
  EXPECT_EQ(substituted.bytes, "?a?");
  EXPECT_EQ(substituted.substitutions, 2U);
}

TEST(ConverterApi, SmallOutputTakesWhatFitsAndGoesOn) {
  const std::string input = std::string(50, 'a') + "\xD0\xD0" + std::string(30, 'b');
  korvane_converter* converter = nullptr;
  ASSERT_EQ(korvane_converter_create(KORVANE_CP775, KORVANE_UTF8, 0, &converter), KORVANE_OK);
  std::string decoded;
  std::size_t at = 0;
  // Room for 1, 2 and 3 bytes in turn. 0xD0 is ą, two bytes in UTF-8, so a call with room for 1
  // can't write it whole and the stream has to go on in a later call. The limit of 1000 ends the
  // loop should no call make progress.
  for (std::size_t call = 0; at < input.size() && call < 1000; ++call) {
    std::array<char, 3> out{};
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const korvane_status status =
        korvane_convert(converter, input.data() + at, input.size() - at, &consumed, out.data(),
                        1 + call % 3, &produced, 0);
    ASSERT_TRUE(status == KORVANE_OK || status == KORVANE_OUTPUT_FULL);
    ASSERT_FALSE(korvane_status_is_error(status));
    decoded.append(out.data(), produced);
    at += consumed;
  }
  korvane_converter_free(converter);
  EXPECT_EQ(decoded, std::string(50, 'a') + "\xC4\x85\xC4\x85" + std::string(30, 'b'));
}

TEST(ConverterApi, BadArguments) {
  korvane_converter* converter = nullptr;
  EXPECT_EQ(korvane_converter_create(korvane_codepage_count(), KORVANE_UTF8, 0, &converter),
            KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_converter_create(0, -2, 0, &converter), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_converter_create(0, KORVANE_UTF8, 4, &converter),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_converter_create(0, KORVANE_UTF8, 0, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(converter, nullptr);
  // Starts at 1 to show that the count is set to 0 even when there's no converter.
  std::size_t consumed = 1;
  char out[4];
  EXPECT_EQ(korvane_convert(nullptr, "a", 1, &consumed, out, 4, nullptr, 0),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(consumed, 0U);
  ASSERT_EQ(korvane_converter_create(0, KORVANE_UTF8, 0, &converter), KORVANE_OK);
  // Null pointers are accepted while their length is 0; the next two calls give them a length and
  // are refused.
  EXPECT_EQ(korvane_convert(converter, nullptr, 0, nullptr, nullptr, 0, nullptr, 0), KORVANE_OK);
  EXPECT_EQ(korvane_convert(converter, nullptr, 3, nullptr, out, 4, nullptr, 0),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_convert(converter, "a", 1, nullptr, nullptr, 4, nullptr, 0),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_convert(converter, "a", 1, nullptr, out, 4, nullptr, 2),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_converter_reset(nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_converter_error(nullptr, nullptr, nullptr, nullptr),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_converter_substitutions(converter, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  korvane_converter_free(converter);
  korvane_converter_free(nullptr);
}

// An error holds the stream until reset, which starts it again from offset 0.
TEST(ConverterApi, AnErrorHoldsUntilReset) {
  korvane_converter* converter = nullptr;
  ASSERT_EQ(korvane_converter_create(KORVANE_UTF8, KORVANE_CP775, 0, &converter), KORVANE_OK);
  std::array<char, 16> out{};
  std::size_t produced = 0;
  EXPECT_EQ(korvane_convert(converter, "ab\xC4", 3, nullptr, out.data(), out.size(), &produced,
                            KORVANE_FLUSH),
            KORVANE_ERROR_TRUNCATED_UTF8);
  // Good input, but the call only repeats the kept error and writes nothing, so produced is 0.
  EXPECT_EQ(korvane_convert(converter, "cd", 2, nullptr, out.data(), out.size(), &produced, 0),
            KORVANE_ERROR_TRUNCATED_UTF8);
  EXPECT_EQ(produced, 0U);
  ASSERT_EQ(korvane_converter_reset(converter), KORVANE_OK);
  // A different error at offset 0 shows that both the old error and the old position are gone:
  // without the reset the status would still be the truncated one.
  EXPECT_EQ(korvane_convert(converter, "\x80", 1, nullptr, out.data(), out.size(), &produced, 0),
            KORVANE_ERROR_INVALID_UTF8);
  std::uint64_t offset = 9;
  korvane_converter_error(converter, nullptr, &offset, nullptr);
  EXPECT_EQ(offset, 0U);
  korvane_converter_free(converter);
}

TEST(StatusApi, ErrorsAndFlowAreToldApart) {
  EXPECT_FALSE(korvane_status_is_error(KORVANE_OK));
  EXPECT_FALSE(korvane_status_is_error(KORVANE_OUTPUT_FULL));
  for (const korvane_status error :
       {KORVANE_ERROR_UNKNOWN_CHARSET, KORVANE_ERROR_INVALID_ARGUMENT, KORVANE_ERROR_UNDEFINED_BYTE,
        KORVANE_ERROR_NO_MAPPING, KORVANE_ERROR_INVALID_UTF8, KORVANE_ERROR_TRUNCATED_UTF8,
        KORVANE_ERROR_OUT_OF_MEMORY, KORVANE_ERROR_UNKNOWN_LANGUAGE}) {
    EXPECT_TRUE(korvane_status_is_error(error)) << error;
    EXPECT_STRNE(korvane_status_text(error), "unknown status") << error;
  }
  for (const int value : {63, 72, 1000, -1, INT32_MIN}) {
    EXPECT_STREQ(korvane_status_text(value), "unknown status") << value;
    // A number without a text still counts as an error from KORVANE_ERROR_FIRST up, so a caller
    // can tell a failure it has no name for.
    EXPECT_EQ(korvane_status_is_error(value), value >= KORVANE_ERROR_FIRST ? 1 : 0) << value;
  }
}

}  // namespace
