#include <iconv.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

// Our own Lithuanian text, in UTF-8, with the quotes and dash Lithuanian typesetting uses.
constexpr std::string_view Lithuanian =
    "Vakar vakare mes \xC4\x97jome pro sen\xC4\x85j\xC4\xAF \xC4\x85\xC5\xBEuolyn\xC4\x85, kur "
    "\xC5\xBEyd\xC4\x97jo baltos g\xC4\x97l\xC4\x97s. \xC5\xA0iandien visi susirinkome prie "
    "e\xC5\xBE"
    "ero, kad pasid\xC5\xBEiaugtume \xC5\xA1iltu oru ir pasikalb\xC4\x97tume apie "
    "ateities planus. Mo\xC4\x8Diut\xC4\x97 kep\xC4\x97 \xE2\x80\x9Eobuolin\xC4\xAF "
    "pyrag\xC4\x85\xE2\x80\x9C, o vaikai \xC5\xBE"
    "aid\xC4\x97 kieme ir juok\xC4\x97si. "
    "Ruden\xC4\xAF m\xC5\xAB\xC5\xB3 kaime b\xC5\xABna daug gryb\xC5\xB3 ir uog\xC5\xB3 "
    "\xE2\x80\x93 t\xC4\x85 \xC5\xBEino visi \xC4\xAFvairi\xC5\xB3 kra\xC5\xA1t\xC5\xB3 "
    "\xC5\xBEmon\xC4\x97s.\r\n";

// Our own German and Polish sentences, in UTF-8.
constexpr std::string_view German =
    "\xC3\x9C"
    "ber die Br\xC3\xBC"
    "cke gingen f\xC3\xBC"
    "nf M\xC3\xA4nner, die sch\xC3\xB6ne "
    "Gr\xC3\xBC\xC3\x9F"
    "e aus M\xC3\xBCnchen mitbrachten. Sp\xC3\xA4ter a\xC3\x9F"
    "en wir "
    "gemeinsam K\xC3\xA4se und tranken s\xC3\xBC\xC3\x9F"
    "en Tee, w\xC3\xA4hrend drau\xC3\x9F"
    "en der Schnee fiel und die K\xC3\xBChe im Stall m\xC3\xBC"
    "de wurden.\r\n";
constexpr std::string_view Polish =
    "Wczoraj wieczorem poszli\xC5\x9Bmy nad jezioro, gdzie \xC5\x82"
    "ab\xC4\x99"
    "dzie "
    "p\xC5\x82ywa\xC5\x82y spokojnie. Dzi\xC5\x9B rano s\xC5\x82o\xC5\x84"
    "ce \xC5\x9B"
    "wieci\xC5\x82o jasno, a dzieci bawi\xC5\x82y si\xC4\x99 na \xC5\x82\xC4\x85"
    "ce przy "
    "starym d\xC4\x99"
    "bie. Babcia upiek\xC5\x82"
    "a pyszne ciasto z jab\xC5\x82kami i "
    "\xC5\xBCurawinami.\r\n";

// The text in a code page, '?' for what the page lacks.
std::string Encode(int page, std::string_view text) {
  korvane_stream stream;
  korvane_stream_init(&stream, page, KORVANE_SUBSTITUTE);
  std::string out(KORVANE_ENCODE_BOUND(text.size()), '\0');
  std::size_t consumed = 0;
  std::size_t produced = 0;
  EXPECT_EQ(korvane_encode(&stream, text.data(), text.size(), &consumed, out.data(), out.size(),
                           &produced),
            KORVANE_OK);
  out.resize(produced);
  return out;
}

std::string Decode(int page, std::string_view bytes) {
  korvane_stream stream;
  korvane_stream_init(&stream, page, KORVANE_SUBSTITUTE);
  std::string out(KORVANE_DECODE_BOUND(bytes.size()), '\0');
  std::size_t consumed = 0;
  std::size_t produced = 0;
  korvane_decode(&stream, bytes.data(), bytes.size(), &consumed, out.data(), out.size(), &produced);
  out.resize(produced);
  return out;
}

// The text in a charset by the host's iconv, or nothing when iconv lacks it.
std::optional<std::string> Iconv(const char* charset, std::string_view text) {
  iconv_t cd = iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return std::nullopt;
  }
  std::string in(text);
  std::string out(text.size() * 2, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(cd, &from, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(out.size() - outLeft);
  return out;
}

// Field by field: the structs have padding that memcmp would compare.
bool SameVerdict(const korvane_verdict& a, const korvane_verdict& b) {
  if (a.kind != b.kind || a.codepage != b.codepage || a.confidence != b.confidence ||
      a.runner_up != b.runner_up || a.runner_up_confidence != b.runner_up_confidence ||
      a.size != b.size || a.report.total != b.report.total ||
      a.report.row_count != b.report.row_count) {
    return false;
  }
  for (std::size_t i = 0; i < a.report.row_count && i < 5; ++i) {
    const korvane_report_row& x = a.report.rows[i];
    const korvane_report_row& y = b.report.rows[i];
    if (x.entry != y.entry || x.percent != y.percent || x.score != y.score ||
        x.unique != y.unique || x.exclusive != y.exclusive || std::strcmp(x.seen, y.seen) != 0) {
      return false;
    }
  }
  return true;
}

korvane_verdict Detect(std::string_view bytes) {
  korvane_verdict verdict;
  EXPECT_EQ(korvane_detect(bytes.data(), bytes.size(), &verdict), KORVANE_OK);
  return verdict;
}

TEST(VerdictApi, LithuanianInEveryPageGetsAPageReadingItRight) {
  for (int page = 0; page < KORVANE_CODEPAGE_COUNT; ++page) {
    const std::string bytes = Encode(page, Lithuanian);
    const korvane_verdict verdict = Detect(bytes);
    ASSERT_EQ(verdict.kind, KORVANE_VERDICT_CODEPAGE) << korvane_codepage_name(page);
    EXPECT_EQ(Decode(verdict.codepage, bytes), Decode(page, bytes)) << korvane_codepage_name(page);
    EXPECT_GE(verdict.confidence, 80U);
    EXPECT_LE(verdict.confidence + verdict.runner_up_confidence, 100U);
    EXPECT_EQ(verdict.size, bytes.size());
    EXPECT_GT(verdict.report.row_count, 0U);
    EXPECT_EQ(verdict.report.rows[0].entry, korvane_codepage_entry(page));
  }
}

TEST(VerdictApi, MembersAreToldApartByTheirOtherBytes) {
  // The quotes are 0x84 and 0x93 in Windows-1257, C1 controls in ISO-8859-13.
  EXPECT_EQ(Detect(Encode(KORVANE_WINDOWS_1257, Lithuanian)).codepage, KORVANE_WINDOWS_1257);
  EXPECT_EQ(Detect(Encode(KORVANE_ISO_8859_13, Lithuanian)).codepage, KORVANE_ISO_8859_13);
  // 775 has its quotes where 772 and 774 have mathematical signs, and the other way round.
  EXPECT_EQ(Detect(Encode(KORVANE_CP775, Lithuanian)).codepage, KORVANE_CP775);
  const korvane_verdict dos = Detect(Encode(KORVANE_CP774, Lithuanian));
  EXPECT_TRUE(dos.codepage == KORVANE_CP772 || dos.codepage == KORVANE_CP774) << dos.codepage;
  // Cyrillic in the high half is 771's; 773 has Latin letters there.
  const std::string russian = Encode(KORVANE_CP771,
                                     "\xD0\x9C\xD0\xB0\xD1\x88\xD0\xB8\xD0\xBD\xD0\xB0 "
                                     "\xD0\xB5\xD0\xB4\xD0\xB5\xD1\x82. ") +
                              Encode(KORVANE_CP771, Lithuanian);
  EXPECT_EQ(Detect(russian).codepage, KORVANE_CP771);
  // Only letter codes present: every member reads them alike, and the common one is named.
  const korvane_verdict letters = Detect("\xD0u\xD5ys \xD3jo \xD0\xD8uolyn\xD0 pas \xD5ilt\xD0.");
  EXPECT_EQ(letters.kind, KORVANE_VERDICT_CODEPAGE);
  EXPECT_EQ(letters.codepage, KORVANE_CP775);
}

TEST(VerdictApi, OtherLanguagesInOtherCharsetsAreUnclear) {
  int compared = 0;
  for (const auto& [text, charset] :
       {std::pair{German, "ISO-8859-1"}, std::pair{German, "CP850"},
        std::pair{Polish, "ISO-8859-2"}, std::pair{Polish, "CP852"}}) {
    const std::optional<std::string> bytes = Iconv(charset, text);
    if (!bytes) {
      continue;
    }
    ++compared;
    const korvane_verdict verdict = Detect(*bytes);
    EXPECT_EQ(verdict.kind, KORVANE_VERDICT_UNCLEAR) << charset;
    EXPECT_EQ(verdict.codepage, -1);
  }
  if (compared == 0) {
    GTEST_SKIP() << "iconv lacks ISO-8859-1, CP850, ISO-8859-2 and CP852";
  }
}

TEST(VerdictApi, TheOtherKinds) {
  struct Row {
    std::string_view bytes;
    korvane_verdict_kind kind;
  };
  const std::array<Row, 9> rows{{
      {"", KORVANE_VERDICT_ASCII},
      {"Labas rytas\r\n", KORVANE_VERDICT_ASCII},
      {Lithuanian, KORVANE_VERDICT_UTF8},
      {Lithuanian.substr(0, 19), KORVANE_VERDICT_UTF8},
      {Lithuanian.substr(0, 18), KORVANE_VERDICT_NO_LETTERS},  // cut inside a character
      {"Vanduo \xD0\xD5.", KORVANE_VERDICT_UNCLEAR},           // too few letters
      {"20 \xB0"
       "C ir 30 \xB0"
       "C",
       KORVANE_VERDICT_NO_LETTERS},
      {std::string_view("Labas\0rytas", 11), KORVANE_VERDICT_BINARY},
      {"\x01\x02\x03\x04 ok \x05\x06", KORVANE_VERDICT_BINARY},
  }};
  for (const Row& row : rows) {
    const korvane_verdict verdict = Detect(row.bytes);
    EXPECT_EQ(verdict.kind, row.kind) << row.bytes;
    EXPECT_EQ(verdict.codepage, -1);
    EXPECT_LE(verdict.confidence, 100U);
  }
  EXPECT_EQ(Detect(Lithuanian).confidence, 100U);
  korvane_verdict verdict;
  EXPECT_EQ(korvane_detect(nullptr, 0, &verdict), KORVANE_OK);
  EXPECT_EQ(verdict.kind, KORVANE_VERDICT_ASCII);
  EXPECT_EQ(korvane_detect(nullptr, 1, &verdict), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detect("a", 1, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_STREQ(korvane_verdict_kind_name(KORVANE_VERDICT_NO_LETTERS), "no-letters");
  EXPECT_STREQ(korvane_verdict_kind_name(KORVANE_VERDICT_UTF8), "utf-8");
}

TEST(VerdictApi, AStreamInTwoPiecesGetsTheWholeBuffersVerdict) {
  korvane_detector* const detector = korvane_detector_create();
  ASSERT_NE(detector, nullptr);
  for (const std::string& text : {Encode(KORVANE_CP775, Lithuanian), std::string(Lithuanian),
                                  Encode(KORVANE_WINDOWS_1257, Lithuanian)}) {
    const korvane_verdict whole = Detect(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      korvane_detector_reset(detector);
      korvane_detector_feed(detector, text.data(), cut);
      korvane_detector_feed(detector, text.data() + cut, text.size() - cut);
      korvane_verdict pieces;
      ASSERT_EQ(korvane_detector_finish(detector, &pieces), KORVANE_OK);
      ASSERT_TRUE(SameVerdict(pieces, whole)) << "cut " << cut;
    }
  }
  korvane_detector_feed(detector, nullptr, 0);
  korvane_detector_feed(nullptr, "a", 1);
  EXPECT_EQ(korvane_detector_finish(nullptr, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  korvane_detector_free(detector);
  korvane_detector_free(nullptr);
}

}  // namespace
