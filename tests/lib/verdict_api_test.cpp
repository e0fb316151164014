#include <iconv.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "korvane/korvane.h"
#include "same_structs.h"

namespace {

using korvane_test::SameReport;
using korvane_test::SameVerdict;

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

// Our own Lithuanian sentences carrying what one member of an entry has and its siblings lack:
// quotes, formulas, Latvian and Polish names, Russian words, Windows' dash.
constexpr std::string_view Paragraph =
    "Vakar vakare mes \xC4\x97jome pro sen\xC4\x85j\xC4\xAF \xC4\x85\xC5\xBEuolyn\xC4\x85, kur "
    "\xC5\xBEyd\xC4\x97jo baltos g\xC4\x97l\xC4\x97s. Mo\xC4\x8Diut\xC4\x97 kep\xC4\x97 "
    "pyrag\xC4\x85, o vaikai \xC5\xBE"
    "aid\xC4\x97 kieme ir juok\xC4\x97si. Ruden\xC4\xAF m\xC5\xAB\xC5\xB3 kaime "
    "b\xC5\xABna daug gryb\xC5\xB3 ir uog\xC5\xB3.\r\n";
struct MemberText {
  const char* charset;  // as iconv names it
  int page;
  std::string_view first;
};
constexpr std::array<MemberText, 9> MemberTexts{{
    // „Rytas“ at 0xF7 and 0xF2, Latvian ā and Polish Ł
    {"CP775", KORVANE_CP775,
     "Laikra\xC5\xA1tis \xE2\x80\x9ERytas\xE2\x80\x9C ra\xC5\xA1\xC4\x97, kad \xC4\xAF "
     "Kaun\xC4\x85 atvyks J\xC4\x81nis i\xC5\xA1 Rygos ir sve\xC4\x8Diai i\xC5\xA1 "
     "\xC5\x81odz\xC4\x97s.\r\n"},
    // x ≤ 5, y ≥ 2, x + y ≈ 7 ± 1: where 775 has quotes and a fraction
    {"CP774", KORVANE_CP774,
     "U\xC5\xBE"
     "davinys: jei x \xE2\x89\xA4 5 ir y \xE2\x89\xA5 2, tai sum\xC4\x85 "
     "\xC4\xAF"
     "vertiname taip: x + y \xE2\x89\x88 7 \xC2\xB1 1.\r\n"},
    // ¿ and à, where 775 has © and ģ
    {"CP774", KORVANE_CP774,
     "Kavin\xC4\x97je \xE2\x80\x9E\xC2\xBFQu\xC3\xA9 tal?\xE2\x80\x9C padav\xC4\x97jas "
     "pasak\xC4\x97 \xC3\xA0 la carte, o mes u\xC5\xBEsisak\xC4\x97me \xC5\xBEuvies.\r\n"},
    // „Катюша“ and жить хорошо: Cyrillic where 775 and 774 have Latin letters
    {"CP772", KORVANE_CP772,
     "Senel\xC4\x97 m\xC4\x97go rusi\xC5\xA1k\xC4\x85 dain\xC4\x85 \xE2\x80\x9E"
     "\xD0\x9A\xD0\xB0\xD1\x82\xD1\x8E\xD1\x88\xD0\xB0\xE2\x80\x9C ir kartodavo: "
     "\xD0\xB6\xD0\xB8\xD1\x82\xD1\x8C \xD1\x85\xD0\xBE\xD1\x80\xD0\xBE\xD1\x88\xD0\xBE."
     "\r\n"},
    // Latvian and Polish letters and «», where 771 has Cyrillic
    {"CP773", KORVANE_CP773,
     "Lai\xC5\xA1ke i\xC5\xA1 Rygos J\xC4\x81nis ra\xC5\xA1\xC4\x97: \xC2\xABM\xC4\xAB\xC4\xBC"
     "ie draugi\xC2\xBB, o sve\xC4\x8Dias i\xC5\xA1 \xC5\x81odz\xC4\x97s \xC5\xBE"
     "ad\xC4\x97jo atvykti.\r\n"},
    {"CP771", KORVANE_CP771,
     "Senelis kalb\xC4\x97jo rusi\xC5\xA1kai: \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 "
     "\xD0\xB1\xD0\xBE\xD0\xBB\xD1\x8C\xD1\x88\xD0\xB0\xD1\x8F.\r\n"},
    // „ “ at 0xA5 and 0xB4, which Windows-1257 leaves undefined or reads as an accent
    {"ISO-8859-13", KORVANE_ISO_8859_13,
     "Laikra\xC5\xA1tis \xE2\x80\x9ELietuvos rytas\xE2\x80\x9C ra\xC5\xA1\xC4\x97, kad "
     "\xC5\xBE"
     "enklas \xC2\xA9 \xC5\xBE"
     "inomas visiems.\r\n"},
    // „ “ – at 0x84, 0x93 and 0x96, C1 controls in ISO-8859-13
    {"WINDOWS-1257", KORVANE_WINDOWS_1257,
     "Laikra\xC5\xA1tis \xE2\x80\x9ELietuvos rytas\xE2\x80\x9C ra\xC5\xA1\xC4\x97 \xE2\x80\x93 "
     "\xC5\xBE"
     "enklas \xC2\xA9 \xC5\xBE"
     "inomas visiems.\r\n"},
    // A box-drawn table: every member of 772/774/775 has it, so the common one is named
    {"CP775", KORVANE_CP775,
     "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\r\n"
     "\xE2\x94\x82 \xC5\xBEuvys 12 \xE2\x94\x82\r\n"
     "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\r\n"},
}};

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
std::string Convert(int from, int to, std::string_view text) {
  korvane_converter* converter = nullptr;
  EXPECT_EQ(korvane_converter_create(from, to, KORVANE_SUBSTITUTE, &converter), KORVANE_OK);
  std::string out(KORVANE_CONVERT_BOUND(text.size()), '\0');
  std::size_t produced = 0;
  EXPECT_EQ(korvane_convert(converter, text.data(), text.size(), nullptr, out.data(), out.size(),
                            &produced, KORVANE_FLUSH),
            KORVANE_OK);
  korvane_converter_free(converter);
  out.resize(produced);
  return out;
}

std::string Encode(int page, std::string_view text) {
  return Convert(KORVANE_UTF8, page, text);
}

// The text between two sides, or nothing where a byte or character has no place on the other.
std::optional<std::string> Exactly(int from, int to, std::string_view text) {
  korvane_converter* converter = nullptr;
  EXPECT_EQ(korvane_converter_create(from, to, 0, &converter), KORVANE_OK);
  std::string out(KORVANE_CONVERT_BOUND(text.size()), '\0');
  std::size_t produced = 0;
  const korvane_status status = korvane_convert(converter, text.data(), text.size(), nullptr,
                                                out.data(), out.size(), &produced, KORVANE_FLUSH);
  korvane_converter_free(converter);
  if (status != KORVANE_OK) {
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}

std::string Decode(int page, std::string_view bytes) {
  return Convert(page, KORVANE_UTF8, bytes);
}

std::string PageName(int page) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  return korvane_codepage_describe(page, &info) == KORVANE_OK ? info.name : "none";
}

int EntryOf(int page) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  return korvane_codepage_describe(page, &info) == KORVANE_OK ? info.entry : -1;
}

korvane_report ReportOf(std::string_view bytes) {
  korvane_histogram histogram;
  korvane_histogram_clear(&histogram);
  korvane_histogram_add(&histogram, bytes.data(), bytes.size());
  korvane_report report = KORVANE_REPORT_INIT;
  EXPECT_EQ(korvane_report_data(&histogram, &report), KORVANE_OK);
  return report;
}

// The text in a charset by the host's iconv, or nothing when iconv lacks it.
// What iconv makes of the text between two charsets, or nothing where it fails.
std::optional<std::string> IconvBetween(const char* from, const char* to, std::string_view text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return std::nullopt;
  }
  std::string in(text);
  std::string out(text.size() * 4, '\0');
  char* source = in.data();
  char* target = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(cd, &source, &inLeft, &target, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(out.size() - outLeft);
  return out;
}

std::optional<std::string> Iconv(const char* charset, std::string_view text) {
  return IconvBetween("UTF-8", charset, text);
}

korvane_verdict Detect(std::string_view bytes, unsigned flags = 0) {
  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  EXPECT_EQ(korvane_detect(bytes.data(), bytes.size(), flags, &verdict), KORVANE_OK);
  return verdict;
}

// The text a verdict's chain undone gives, or none when the library finds no exact reverse.
std::optional<std::string> Repair(std::string_view bytes, const korvane_verdict& verdict) {
  std::string out(KORVANE_CONVERT_BOUND(bytes.size()), '\0');
  std::size_t produced = 0;
  if (korvane_repair(bytes.data(), bytes.size(), verdict.chain, verdict.chain_length, out.data(),
                     out.size(), &produced) != KORVANE_OK) {
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}

TEST(VerdictApi, LithuanianInEveryPageGetsAPageReadingItRight) {
  for (int page = 0; page < korvane_codepage_count(); ++page) {
    if (EntryOf(page) < 1) {
      continue;  // a page of no entry
    }
    const std::string bytes = Encode(page, Lithuanian);
    const korvane_verdict verdict = Detect(bytes);
    ASSERT_EQ(verdict.kind, KORVANE_VERDICT_CODEPAGE) << PageName(page);
    EXPECT_EQ(Decode(verdict.codepage, bytes), Decode(page, bytes)) << PageName(page);
    EXPECT_GE(verdict.confidence, 80U);
    EXPECT_LE(verdict.confidence + verdict.runner_up_confidence, 100U);
    EXPECT_EQ(verdict.input_size, bytes.size());
    const korvane_report report = ReportOf(bytes);
    EXPECT_GT(report.row_count, 0U);
    EXPECT_EQ(report.rows[0].entry, EntryOf(page));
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

TEST(VerdictApi, TextCarryingAMembersOwnCharactersGetsThatMember) {
  int compared = 0;
  for (const MemberText& row : MemberTexts) {
    const std::optional<std::string> bytes =
        Iconv(row.charset, std::string(row.first) + std::string(Paragraph));
    if (!bytes) {
      continue;
    }
    ++compared;
    const korvane_verdict verdict = Detect(*bytes);
    ASSERT_EQ(verdict.kind, KORVANE_VERDICT_CODEPAGE) << row.charset << ": " << row.first;
    EXPECT_EQ(Decode(verdict.codepage, *bytes), Decode(row.page, *bytes))
        << row.charset << " read as " << PageName(verdict.codepage) << ": " << row.first;
    EXPECT_GE(verdict.confidence, 80U) << row.charset;
  }
  if (compared == 0) {
    GTEST_SKIP() << "iconv lacks the DOS and Baltic code pages";
  }
}

TEST(VerdictApi, OtherLanguagesGetAPageReadingThemRightAndTheirName) {
  int compared = 0;
  for (const auto& [text, charset, language] :
       {std::tuple{German, "ISO-8859-1", "de"}, std::tuple{German, "CP850", "de"},
        std::tuple{Polish, "ISO-8859-2", "pl"}, std::tuple{Polish, "CP852", "pl"}}) {
    const std::optional<std::string> bytes = Iconv(charset, text);
    if (!bytes) {
      continue;
    }
    ++compared;
    const korvane_verdict verdict = Detect(*bytes);
    ASSERT_EQ(verdict.kind, KORVANE_VERDICT_CODEPAGE) << charset;
    EXPECT_EQ(Decode(verdict.codepage, *bytes), text) << charset;
    EXPECT_STREQ(verdict.language, language) << charset;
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
      {"Vanduo \xD0\xD5.", KORVANE_VERDICT_TOO_SHORT},         // too few letters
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
  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  EXPECT_EQ(korvane_detect(nullptr, 0, 0, &verdict), KORVANE_OK);
  EXPECT_EQ(verdict.kind, KORVANE_VERDICT_ASCII);
  EXPECT_STREQ(verdict.language, "");
  EXPECT_EQ(verdict.chain_length, 0U);
  EXPECT_EQ(korvane_detect(nullptr, 1, 0, &verdict), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detect("a", 1, 0, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detect("a", 1, 8, &verdict), KORVANE_ERROR_INVALID_ARGUMENT);
  verdict.struct_size = offsetof(korvane_verdict, chain);
  EXPECT_EQ(korvane_detect("a", 1, 0, &verdict), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_STREQ(korvane_verdict_kind_name(KORVANE_VERDICT_NO_LETTERS), "no-letters");
  EXPECT_STREQ(korvane_verdict_kind_name(KORVANE_VERDICT_UTF8), "utf-8");
  EXPECT_STREQ(korvane_verdict_kind_name(KORVANE_VERDICT_TOO_SHORT), "too-short");
  EXPECT_STREQ(korvane_verdict_kind_name(KORVANE_VERDICT_MOJIBAKE), "mojibake");
  // Any int a caller holds, far outside the enumeration too (a load UBSan would flag as an enum).
  for (const int value : {255, 1000, -1, INT32_MIN}) {
    EXPECT_STREQ(korvane_verdict_kind_name(value), "unknown") << value;
  }
  const char* language = nullptr;
  ASSERT_EQ(korvane_language_name("ru", &language), KORVANE_OK);
  EXPECT_STREQ(language, "russian");
  EXPECT_EQ(korvane_language_name("xx", &language), KORVANE_ERROR_UNKNOWN_LANGUAGE);
  EXPECT_STREQ(language, "russian");
  EXPECT_EQ(korvane_language_name(nullptr, &language), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_language_name("ru", nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
}

// The start of a longer input: a character cut at its end is left out, not held against UTF-8;
// a whole input cut there is UTF-8 cut short, which the verdict names.
TEST(VerdictApi, APrefixCutInsideACharacterIsStillUtf8) {
  // Inside the first ą of "ąžuolyną", after "ėjome pro senąjį".
  const std::size_t inside = Lithuanian.find("\xC4\x85\xC5\xBE") + 1;
  const std::string_view cut = Lithuanian.substr(0, inside);
  const korvane_verdict whole = Detect(cut);
  EXPECT_EQ(whole.kind, KORVANE_VERDICT_UTF8);
  EXPECT_EQ(whole.utf8_cut, 1);
  EXPECT_EQ(whole.input_size, inside);
  EXPECT_EQ(Detect(Lithuanian).utf8_cut, 0);
  // After the ė alone the cut bytes may be a code page's letters: no UTF-8 is read.
  const std::string_view afterOne = Lithuanian.substr(0, Lithuanian.find("\xC4\x85") + 1);
  EXPECT_NE(Detect(afterOne).kind, KORVANE_VERDICT_UTF8);
  EXPECT_EQ(Detect(afterOne, KORVANE_DETECT_PREFIX).kind, KORVANE_VERDICT_UTF8);
  const korvane_verdict prefix = Detect(cut, KORVANE_DETECT_PREFIX);
  EXPECT_EQ(prefix.kind, KORVANE_VERDICT_UTF8);
  EXPECT_EQ(prefix.utf8_cut, 0);
  EXPECT_EQ(prefix.input_size, inside - 1);
  EXPECT_EQ(Detect(Lithuanian, KORVANE_DETECT_PREFIX).input_size, Lithuanian.size());
  EXPECT_EQ(korvane_detect_quick_window(), 1024U);
}

TEST(VerdictApi, AStreamInTwoPiecesGetsTheWholeBuffersVerdict) {
  korvane_detector* detector = nullptr;
  ASSERT_EQ(korvane_detector_create(&detector), KORVANE_OK);
  // The formula puts blanks and digits after high bytes, which a cut may separate.
  const std::string formula =
      Encode(KORVANE_CP774, std::string(MemberTexts[1].first) + std::string(Paragraph));
  for (const std::string& text : {Encode(KORVANE_CP775, Lithuanian), std::string(Lithuanian),
                                  Encode(KORVANE_WINDOWS_1257, Lithuanian), formula}) {
    const korvane_verdict whole = Detect(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      korvane_detector_reset(detector);
      korvane_detector_feed(detector, text.data(), cut);
      korvane_detector_feed(detector, text.data() + cut, text.size() - cut);
      korvane_verdict pieces = KORVANE_VERDICT_INIT;
      ASSERT_EQ(korvane_detector_finish(detector, &pieces), KORVANE_OK);
      ASSERT_TRUE(SameVerdict(pieces, whole)) << "cut " << cut;
      korvane_report report = KORVANE_REPORT_INIT;
      ASSERT_EQ(korvane_detector_report(detector, &report), KORVANE_OK);
      ASSERT_TRUE(SameReport(report, ReportOf(text))) << "cut " << cut;
    }
  }
  // Finished: feeding is refused, finishing again gives the same verdict.
  EXPECT_EQ(korvane_detector_feed(detector, "a", 1), KORVANE_ERROR_INVALID_ARGUMENT);
  korvane_verdict again = KORVANE_VERDICT_INIT;
  EXPECT_EQ(korvane_detector_finish(detector, &again), KORVANE_OK);
  EXPECT_TRUE(SameVerdict(again, Detect(formula)));
  ASSERT_EQ(korvane_detector_reset(detector), KORVANE_OK);
  korvane_report report = KORVANE_REPORT_INIT;
  EXPECT_EQ(korvane_detector_report(detector, &report), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detector_feed(detector, nullptr, 0), KORVANE_OK);
  EXPECT_EQ(korvane_detector_feed(detector, nullptr, 1), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detector_feed(nullptr, "a", 1), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detector_reset(nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detector_finish(nullptr, &again), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detector_finish(detector, nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_detector_create(nullptr), KORVANE_ERROR_INVALID_ARGUMENT);
  korvane_detector_free(detector);
  korvane_detector_free(nullptr);
}

}  // namespace

TEST(VerdictApi, ALoneLetterOfAnotherAlphabetIsNoProofBetweenMembers) {
  // CP774 and CP775 read the byte of "ï" as ï and ŗ: both a letter Lithuanian lacks.
  const std::string_view text =
      "Jis buvo na\xC3\xAFve \xC5\xBEmogus, bet \xC5\xA1ird\xC5\xBEiu geras.";
  const std::optional<std::string> bytes = Iconv("CP774", text);
  if (!bytes) {
    GTEST_SKIP() << "iconv lacks CP774";
  }
  const korvane_verdict verdict = Detect(*bytes);
  if (verdict.kind == KORVANE_VERDICT_CODEPAGE) {
    EXPECT_EQ(Decode(verdict.codepage, *bytes), text);
  } else {
    EXPECT_EQ(verdict.kind, KORVANE_VERDICT_UNCLEAR);
    EXPECT_EQ(verdict.codepage, -1);
  }
}

TEST(VerdictApi, RussianIsNamedWithItsPageAndNeverALithuanianOne) {
  const std::string_view russian =
      "\xD0\x92 \xD1\x8D\xD1\x82\xD0\xBE\xD0\xBC \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB5 "
      "\xD0\xB7\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD0\xB0\xD0\xBD\xD1\x8B \xD0\xB8\xD0\xBC\xD0\xB5"
      "\xD0\xBD\xD0\xB0 \xD0\xB2\xD1\x81\xD0\xB5\xD1\x85 \xD0\xBF\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB7"
      "\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD0\xB5\xD0\xBB\xD0\xB5\xD0\xB9 \xD1\x81\xD0\xB8\xD1\x81"
      "\xD1\x82\xD0\xB5\xD0\xBC\xD1\x8B \xD0\xB8 \xD0\xB8\xD1\x85 \xD0\xBF\xD1\x80\xD0\xB0\xD0"
      "\xB2\xD0\xB0.\r\n";
  for (const int page : {KORVANE_CP866, KORVANE_KOI8_R, KORVANE_WINDOWS_1251, KORVANE_ISO_8859_5}) {
    const std::optional<std::string> bytes = Exactly(KORVANE_UTF8, page, russian);
    ASSERT_TRUE(bytes.has_value()) << PageName(page);
    const korvane_verdict verdict = Detect(*bytes + *bytes);
    ASSERT_EQ(verdict.kind, KORVANE_VERDICT_CODEPAGE) << PageName(page);
    EXPECT_STREQ(verdict.language, "ru") << PageName(page);
    EXPECT_EQ(Decode(verdict.codepage, *bytes), russian) << PageName(page);
  }
}

// Lithuanian text read wrongly and saved as UTF-8, each way an archive holds it, made with the
// library's own pages (which the code page tests hold to iconv), so big-endian builds run it too.
TEST(VerdictApi, WrongReadingsSavedAsUtf8AreMojibakeWithTheirChain) {
  const std::string sentence =
      "\xC5\xA0iandien \xC5\xBE\xC4\x85sys skrenda \xC4\xAF pietus, o v\xC4\x97jas "
      "\xC5\xAB\xC5\xBEia per e\xC5\xBE"
      "er\xC4\x85 ir laukus. \xC4\x8C"
      "ia gra\xC5\xBEu.\r\n";
  const std::string text = sentence + sentence + sentence;
  constexpr int None = -2;
  struct Row {
    int original;  // KORVANE_UTF8: the text as it is
    int readAs;
    int readAgainAs;  // None: read once
    std::vector<int> chain;
  };
  const std::array<Row, 6> rows{{
      {KORVANE_CP775, KORVANE_CP437, None, {KORVANE_CP775, KORVANE_CP437}},
      {KORVANE_CP775, KORVANE_CP850, None, {KORVANE_CP775, KORVANE_CP850}},
      {KORVANE_WINDOWS_1257,
       KORVANE_WINDOWS_1252,
       None,
       {KORVANE_WINDOWS_1257, KORVANE_WINDOWS_1252}},
      {KORVANE_UTF8, KORVANE_WINDOWS_1252, None, {KORVANE_UTF8, KORVANE_WINDOWS_1252}},
      {KORVANE_UTF8, KORVANE_ISO_8859_1, None, {KORVANE_UTF8, KORVANE_ISO_8859_1}},  // Č: C1 0x8C
      {KORVANE_UTF8,
       KORVANE_WINDOWS_1252,
       KORVANE_WINDOWS_1252,
       {KORVANE_UTF8, KORVANE_WINDOWS_1252, KORVANE_WINDOWS_1252}},
  }};
  for (const Row& row : rows) {
    std::optional<std::string> bytes = row.original == KORVANE_UTF8
                                           ? std::optional<std::string>(text)
                                           : Exactly(KORVANE_UTF8, row.original, text);
    ASSERT_TRUE(bytes.has_value()) << PageName(row.original);
    for (const int reading : {row.readAs, row.readAgainAs}) {
      if (reading != None && bytes.has_value()) {
        bytes = Exactly(reading, KORVANE_UTF8, *bytes);
      }
    }
    if (!bytes) {
      continue;  // a byte the reading lacks: that way is lossy, and no file is made so
    }
    const korvane_verdict verdict = Detect(*bytes);
    ASSERT_EQ(verdict.kind, KORVANE_VERDICT_MOJIBAKE) << PageName(row.readAs);
    EXPECT_EQ(std::vector<int>(verdict.chain, verdict.chain + verdict.chain_length), row.chain)
        << PageName(row.readAs);
    EXPECT_EQ(Repair(*bytes, verdict), std::optional<std::string>(text)) << PageName(row.readAs);
  }
}

// korvane_repair reverses exactly or not at all, in the caller's memory.
TEST(VerdictApi, RepairUndoesAChainExactlyOrSaysWhyNot) {
  const std::string text = "\xC5\xBE\xC4\x85sis";  // "žąsis"
  const std::array<int, 2> legacy = {KORVANE_CP775, KORVANE_CP437};
  const std::array<int, 2> twice = {KORVANE_UTF8, KORVANE_ISO_8859_1};
  const std::string latin = "\xC3\x85\xC2\xBE\xC3\x84\xC2\x85sis";  // text read as Latin-1
  std::array<char, 64> out{};
  std::size_t produced = 0;
  // A byte order mark stays, and the rest is undone.
  const std::string marked = "\xEF\xBB\xBF" + latin;
  ASSERT_EQ(korvane_repair(marked.data(), marked.size(), twice.data(), twice.size(), out.data(),
                           out.size(), &produced),
            KORVANE_OK);
  EXPECT_EQ(std::string(out.data(), produced), "\xEF\xBB\xBF" + text);
  // A reading that lost a byte (U+FFFD) has no exact reverse.
  const std::string lost = latin + "\xEF\xBF\xBD";
  EXPECT_EQ(korvane_repair(lost.data(), lost.size(), twice.data(), twice.size(), out.data(),
                           out.size(), &produced),
            KORVANE_ERROR_NO_MAPPING);
  // Undone bytes that are no UTF-8: "ą" alone as Latin-1 gives C4 85, but "Ä" gives C4.
  const std::string cut = "\xC3\x84x";
  EXPECT_EQ(korvane_repair(cut.data(), cut.size(), twice.data(), twice.size(), out.data(),
                           out.size(), &produced),
            KORVANE_ERROR_INVALID_UTF8);
  // Too little room: the size needed, then the text. U+2550 is byte 0xCD of CP437.
  const std::string boxes = "\xE2\x95\x90x";
  ASSERT_EQ(korvane_repair(boxes.data(), boxes.size(), legacy.data(), legacy.size(), out.data(), 1,
                           &produced),
            KORVANE_OUTPUT_FULL);
  const std::string repaired = Decode(KORVANE_CP775, "\xCD") + "x";
  EXPECT_EQ(produced, repaired.size());  // exactly
  ASSERT_EQ(korvane_repair(boxes.data(), boxes.size(), legacy.data(), legacy.size(), out.data(),
                           produced, &produced),
            KORVANE_OK);
  EXPECT_EQ(repaired, std::string(out.data(), produced));
  // With no room at all, the size is asked; an input that cannot be repaired says why, whatever
  // the room, and never asks for more.
  ASSERT_EQ(korvane_repair(boxes.data(), boxes.size(), legacy.data(), legacy.size(), nullptr, 0,
                           &produced),
            KORVANE_OUTPUT_FULL);
  EXPECT_EQ(produced, repaired.size());
  EXPECT_EQ(
      korvane_repair(lost.data(), lost.size(), twice.data(), twice.size(), nullptr, 0, &produced),
      KORVANE_ERROR_NO_MAPPING);
  EXPECT_EQ(
      korvane_repair(cut.data(), cut.size(), twice.data(), twice.size(), out.data(), 1, &produced),
      KORVANE_ERROR_INVALID_UTF8);
  // A shorter result than the input fits a room of its own size: "žąsis" undone from Latin-1.
  ASSERT_EQ(korvane_repair(latin.data(), latin.size(), twice.data(), twice.size(), out.data(),
                           text.size(), &produced),
            KORVANE_OK);
  EXPECT_EQ(std::string(out.data(), produced), text);
  // A chain of one reading, or one that is no code page, is no chain.
  EXPECT_EQ(
      korvane_repair(text.data(), text.size(), legacy.data(), 1, out.data(), out.size(), &produced),
      KORVANE_ERROR_INVALID_ARGUMENT);
  const std::array<int, 2> utf8Read = {KORVANE_CP775, KORVANE_UTF8};
  EXPECT_EQ(korvane_repair(text.data(), text.size(), utf8Read.data(), utf8Read.size(), out.data(),
                           out.size(), &produced),
            KORVANE_ERROR_INVALID_ARGUMENT);
}

TEST(VerdictApi, CleanUtf8WithQuotesSignsAndForeignNamesIsNoMojibake) {
  for (const std::string_view text : {
           std::string_view("\xE2\x80\x9EKnyga\xE2\x80\x9C \xE2\x80\x93 gera, \xE2\x89\xA4 5 "
                            "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 M\xC3\xBCller, R\xC4\xABga, "
                            "na\xC3\xAFve, caf\xC3\xA9, \xC5\xBE\xC4\x85sis."),
           std::string_view("Gr\xC3\xBC\xC3\x9F"
                            "e aus M\xC3\xBCnchen, sch\xC3\xB6ne Stra\xC3\x9F"
                            "e, \xC3\x84rger."),
           German,
           Polish,
       }) {
    const korvane_verdict verdict = Detect(text);
    EXPECT_EQ(verdict.kind, KORVANE_VERDICT_UTF8) << text;
  }
}
