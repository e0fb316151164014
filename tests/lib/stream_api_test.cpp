/*
 * Checks the streaming decoder and encoder between UTF-8 and the code pages, above all that the
 * place where the input is cut makes no difference. RunPieces drives most tests: it sends two
 * pieces through one stream and returns the status, the output and the stream itself, whose
 * offsets count from the start of the whole input. Decoding is also compared with the host's
 * iconv, and one test drives the decoder by hand with very small output buffers.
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

// The stream is kept beside the output because its offset, error and substitution fields are what
// several tests examine after the run.
struct Outcome {
  korvane_status status = KORVANE_OK;
  std::string bytes;
  korvane_stream stream{};
};

// Decodes or encodes the input in two pieces cut at the given position.
Outcome RunPieces(bool decode, int page, std::string_view input, std::size_t cut,
                  unsigned flags = 0) {
  Outcome outcome;
  EXPECT_EQ(korvane_stream_init(&outcome.stream, page, flags), KORVANE_OK);
  // A cut at 0 or at the end makes one piece empty, so those cases also test a call without input.
  for (const std::string_view piece : {input.substr(0, cut), input.substr(cut)}) {
    // The decoding bound serves both directions, as encoding turns each character into a single
    // byte. The 4 extra bytes give even an empty piece a real buffer.
    std::string out(KORVANE_DECODE_BOUND(piece.size()) + 4, '\0');
    std::size_t consumed = 0;
    std::size_t produced = 0;
    outcome.status = decode ? korvane_decode(&outcome.stream, piece.data(), piece.size(), &consumed,
                                             out.data(), out.size(), &produced)
                            : korvane_encode(&outcome.stream, piece.data(), piece.size(), &consumed,
                                             out.data(), out.size(), &produced);
    outcome.bytes.append(out.data(), produced);
    // Stopping here keeps the status and error fields of the first failure; a further call could
    // replace them.
    if (outcome.status != KORVANE_OK) {
      return outcome;
    }
  }
  // A character left unfinished by a piece is no error while more input may come, so only the
  // finish can report one cut off at the very end. Decoding needs no such call here, since each
  // input byte is a whole character.
  if (!decode) {
    outcome.status = korvane_encode_finish(&outcome.stream);
  }
  return outcome;
}

TEST(StreamApi, EncodeThenDecodeSplitAtEveryPosition) {
  for (int page = 0; page < KORVANE_MEMBER_CODEPAGE_COUNT; ++page) {
    const Outcome whole = RunPieces(false, page, Sentence, 0);
    ASSERT_EQ(whole.status, KORVANE_OK) << page;
    // Each Lithuanian letter takes two bytes in UTF-8 and one in the page, so the encoded text
    // must be shorter.
    ASSERT_LT(whole.bytes.size(), Sentence.size());
    for (std::size_t cut = 0; cut <= Sentence.size(); ++cut) {
      const Outcome encoded = RunPieces(false, page, Sentence, cut);
      ASSERT_EQ(encoded.status, KORVANE_OK) << page << " cut " << cut;
      ASSERT_EQ(encoded.bytes, whole.bytes) << page << " cut " << cut;
      // Input bytes are counted over both pieces, including those of a character split between
      // them.
      EXPECT_EQ(encoded.stream.offset, Sentence.size());
    }
    for (std::size_t cut = 0; cut <= whole.bytes.size(); ++cut) {
      const Outcome decoded = RunPieces(true, page, whole.bytes, cut);
      ASSERT_EQ(decoded.status, KORVANE_OK);
      ASSERT_EQ(decoded.bytes, Sentence) << page << " cut " << cut;
    }
  }
}

TEST(StreamApi, DecodingEveryByteOfEveryPageAgreesWithIconv) {
  std::string all;
  for (unsigned b = 1; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  // The right side is built before it is appended, giving 255 + 40 + 255 = 550 bytes. With the cut
  // at 183, the run of letters and the second copy fall in the second piece.
  all += std::string(40, 'a') + all;  // the fast path too
  for (int page = 0; page < KORVANE_CODEPAGE_COUNT; ++page) {
    const Outcome ours = RunPieces(true, page, all, all.size() / 3, KORVANE_SUBSTITUTE);
    ASSERT_EQ(ours.status, KORVANE_OK);
    iconv_t cd = iconv_open("UTF-8", korvane_codepage_iconv_name(page));
    // An iconv without this page leaves nothing to compare with, so just the status checked above
    // counts for it.
    if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
      continue;
    }
    std::string expected;
    // One byte at a time, so that a byte iconv rejects costs only itself and becomes U+FFFD, as
    // KORVANE_SUBSTITUTE makes it on our side. Converting the whole string would stop at the first
    // such byte.
    for (const char c : all) {
      std::array<char, 8> out{};
      char in = c;
      char* from = &in;
      char* to = out.data();
      std::size_t inLeft = 1;
      std::size_t outLeft = out.size();
      if (iconv(cd, &from, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        expected += "\xEF\xBF\xBD";
      } else {
        expected.append(out.data(), out.size() - outLeft);
      }
    }
    iconv_close(cd);
    EXPECT_EQ(ours.bytes, expected) << korvane_codepage_name(page);
  }
}

TEST(StreamApi, AnUndefinedByteStopsDecodingWithItsOffset) {
  const std::string input = std::string(37, 'x') + "\xC0\x81zz";
  const Outcome stopped = RunPieces(true, KORVANE_WINDOWS_1257, input, 20);
  EXPECT_EQ(stopped.status, KORVANE_ERROR_NO_MAPPING);
  // 0xC0 is byte 37 and the undefined 0x81 byte 38. The second piece starts at 20, so a position
  // within the piece would have been 18. The stream's offset stays at the bad byte, and what came
  // before it is still delivered.
  EXPECT_EQ(stopped.stream.error_offset, 38U);
  EXPECT_EQ(stopped.stream.error_value, 0x81U);
  EXPECT_EQ(stopped.stream.offset, 38U);
  EXPECT_EQ(stopped.bytes, std::string(37, 'x') + "\xC4\x84");

  // The cut at 38 makes the undefined byte the first of the second piece; it is replaced and the
  // rest goes on.
  const Outcome substituted = RunPieces(true, KORVANE_WINDOWS_1257, input, 38, KORVANE_SUBSTITUTE);
  EXPECT_EQ(substituted.status, KORVANE_OK);
  EXPECT_EQ(substituted.stream.substitutions, 1U);
  EXPECT_EQ(substituted.bytes, std::string(37, 'x') + "\xC4\x84\xEF\xBF\xBDzz");
}

TEST(StreamApi, EncodingErrorsSayWhereAndWhat) {
  // U+0416 (Ж) is in CP771 but not in CP775; the character is split across the two pieces.
  const std::string input =
      "ab\xD0\x96"
      "cd";
  EXPECT_EQ(RunPieces(false, KORVANE_CP771, input, 3).status, KORVANE_OK);
  const Outcome missing = RunPieces(false, KORVANE_CP775, input, 3);
  EXPECT_EQ(missing.status, KORVANE_ERROR_NO_MAPPING);
  // The error points at the first byte of the character, which came with the earlier piece, and
  // the value is the code point, 0xD0 0x96 decoding to 0x416.
  EXPECT_EQ(missing.stream.error_offset, 2U);
  EXPECT_EQ(missing.stream.error_value, 0x416U);
  EXPECT_EQ(missing.bytes, "ab");
  const Outcome substituted = RunPieces(false, KORVANE_CP775, input, 3, KORVANE_SUBSTITUTE);
  EXPECT_EQ(substituted.status, KORVANE_OK);
  // One question mark for the character, not one for each of its two bytes.
  EXPECT_EQ(substituted.bytes, "ab?cd");
  EXPECT_EQ(substituted.stream.substitutions, 1U);

  // For malformed UTF-8 the value is the byte found at the offset, not a code point as above.
  struct Bad {
    std::string_view input;
    korvane_status status;
    std::uint64_t offset;
    std::uint32_t value;
  };
  const std::array<Bad, 6> bad{{
      {"abc\x80", KORVANE_ERROR_INVALID_UTF8, 3, 0x80},
      {"a\xC0\xAF", KORVANE_ERROR_INVALID_UTF8, 1, 0xC0},          // overlong
      {"a\xED\xA0\x80", KORVANE_ERROR_INVALID_UTF8, 1, 0xED},      // surrogate
      {"a\xC4z", KORVANE_ERROR_INVALID_UTF8, 1, 0xC4},             // cut short
      {"a\xF4\x90\x80\x80", KORVANE_ERROR_INVALID_UTF8, 1, 0xF4},  // above U+10FFFF
      {"ab\xC4", KORVANE_ERROR_TRUNCATED_UTF8, 2, 0xC4},
  }};
  for (const Bad& row : bad) {
    // The cut passes through the malformed sequences too, and the error must still name their
    // first byte. The last row fails only at the finish, because its lone 0xC4 could have been
    // completed by more input.
    for (std::size_t cut = 0; cut <= row.input.size(); ++cut) {
      const Outcome outcome = RunPieces(false, KORVANE_CP775, row.input, cut);
      EXPECT_EQ(outcome.status, row.status) << row.input << " cut " << cut;
      EXPECT_EQ(outcome.stream.error_offset, row.offset) << row.input << " cut " << cut;
      EXPECT_EQ(outcome.stream.error_value, row.value) << row.input << " cut " << cut;
    }
  }
}

TEST(StreamApi, SmallOutputTakesWhatFitsAndGoesOn) {
  const std::string input = std::string(50, 'a') + "\xD0\xD0" + std::string(30, 'b');
  korvane_stream stream;
  ASSERT_EQ(korvane_stream_init(&stream, KORVANE_CP775, 0), KORVANE_OK);
  std::string decoded;
  std::size_t at = 0;
  // The output room goes 1, 2, 3 and round again, while ą needs two bytes, so some calls cannot
  // take the next character. The limit of 1000 calls ends the test if the decoder stops making
  // progress.
  for (std::size_t call = 0; at < input.size() && call < 1000; ++call) {
    std::array<char, 3> out{};
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const korvane_status status = korvane_decode(&stream, input.data() + at, input.size() - at,
                                                 &consumed, out.data(), 1 + call % 3, &produced);
    ASSERT_TRUE(status == KORVANE_OK || status == KORVANE_ERROR_OUTPUT_FULL);
    decoded.append(out.data(), produced);
    // Only what was consumed is skipped, so input that found no room is offered again on the next
    // call.
    at += consumed;
  }
  EXPECT_EQ(decoded, std::string(50, 'a') + "\xC4\x85\xC4\x85" + std::string(30, 'b'));
}

TEST(StreamApi, BadArguments) {
  korvane_stream stream;
  EXPECT_EQ(korvane_stream_init(&stream, KORVANE_CODEPAGE_COUNT, 0), KORVANE_ERROR_UNKNOWN_CHARSET);
  // Starts at 1 so that the 0 expected below proves the refused call wrote it.
  std::size_t consumed = 1;
  char out[4];
  EXPECT_EQ(korvane_decode(&stream, "a", 1, &consumed, out, 4, nullptr),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(consumed, 0U);
  EXPECT_EQ(korvane_stream_init(&stream, 0, 2), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_stream_init(nullptr, 0, 0), KORVANE_ERROR_INVALID_ARGUMENT);
  // A properly started stream from here on, so that the refusals below come from the other
  // arguments.
  ASSERT_EQ(korvane_stream_init(&stream, 0, 0), KORVANE_OK);
  // Null pointers are accepted throughout when both sizes are 0.
  EXPECT_EQ(korvane_decode(&stream, nullptr, 0, nullptr, nullptr, 0, nullptr), KORVANE_OK);
  EXPECT_EQ(korvane_decode(&stream, nullptr, 3, nullptr, out, 4, nullptr),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_encode(&stream, "a", 1, nullptr, nullptr, 4, nullptr),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_encode(nullptr, "a", 1, nullptr, out, 4, nullptr),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_encode_finish(nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
}

}  // namespace
