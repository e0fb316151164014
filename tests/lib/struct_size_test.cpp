// The structs the library fills, at every size a released header gave them (1.0 today), and at a
// later header's larger size: each call fills the fields of the size it is told, writes nothing
// past it, refuses a size short of 1.0's fields and leaves the struct as it was then.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

// The verdict as the 1.0 header declared it, before rival was added at its end.
struct Verdict10 {
  size_t struct_size;
  korvane_verdict_kind kind;
  int codepage;
  unsigned confidence;
  int runner_up;
  unsigned runner_up_confidence;
  uint64_t input_size;
  const char* language;
  size_t chain_length;
  int chain[4];
};
static_assert(offsetof(korvane_verdict, chain) == offsetof(Verdict10, chain) &&
                  offsetof(korvane_verdict, rival) >= sizeof(Verdict10),
              "the 1.0 fields keep their places");

// The other structs are as 1.0 had them.
constexpr std::size_t CodePageInfo10 = sizeof(korvane_codepage_info);
constexpr std::size_t EntryInfo10 = sizeof(korvane_entry_info);
constexpr std::size_t Report10 = sizeof(korvane_report);

constexpr unsigned char Untouched = 0xA5;

// Room for the struct and a later header's fields after it, filled with a mark the library
// never writes, with the size the caller claims at its start.
struct alignas(16) Memory {
  std::array<unsigned char, 1024> bytes{};

  explicit Memory(std::size_t claimed) {
    bytes.fill(Untouched);
    std::memcpy(bytes.data(), &claimed, sizeof claimed);
  }
  template <typename Sized>
  Sized* As() {
    return reinterpret_cast<Sized*>(bytes.data());
  }
  // The first byte from `from` on that is no longer the mark, or bytes.size().
  std::size_t FirstWrittenFrom(std::size_t from) const {
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (bytes[i] != Untouched) {
        return i;
      }
    }
    return bytes.size();
  }
};

// Lithuanian text in CP775 that ends unclear between two members, so that rival is set: 0x80
// between blanks is Ć in CP775 and Ç in CP774, alike plausible.
constexpr std::string_view Unclear =
    "\xbe"
    "iandien \xd8\xd0sys skrenda \xd4 pietus, o v\xd3jas \xd7\xd8ia per e\xd8"
    "er\xd0 ir laukus. \x80 .\n";
constexpr std::string_view Lithuanian =
    "\xbe"
    "iandien \xd8\xd0sys skrenda \xd4 pietus, o v\xd3jas \xd7\xd8ia per e\xd8"
    "er\xd0 ir laukus.\n";

korvane_verdict FullVerdict(std::string_view bytes) {
  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  EXPECT_EQ(korvane_detect(bytes.data(), bytes.size(), 0, &verdict), KORVANE_OK);
  return verdict;
}

void ExpectSameTenFields(const Verdict10& got, const korvane_verdict& want) {
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.codepage, want.codepage);
  EXPECT_EQ(got.confidence, want.confidence);
  EXPECT_EQ(got.runner_up, want.runner_up);
  EXPECT_EQ(got.runner_up_confidence, want.runner_up_confidence);
  EXPECT_EQ(got.input_size, want.input_size);
  EXPECT_STREQ(got.language, want.language);
  EXPECT_EQ(got.chain_length, want.chain_length);
  for (std::size_t i = 0; i < want.chain_length; ++i) {
    EXPECT_EQ(got.chain[i], want.chain[i]);
  }
}

// korvane_detect and a detector's finish take the 1.0 verdict, fill its fields and write
// nothing after them, where the caller has no rival; a later caller's tail stays as it set it.
TEST(StructSize, AVerdictOfEachSize) {
  const korvane_verdict want = FullVerdict(Unclear);
  ASSERT_EQ(want.kind, KORVANE_VERDICT_UNCLEAR);
  ASSERT_GE(want.rival, 0);
  const auto detectInto = [](std::string_view bytes, korvane_verdict* verdict) {
    return korvane_detect(bytes.data(), bytes.size(), 0, verdict);
  };
  const auto finishInto = [](std::string_view bytes, korvane_verdict* verdict) {
    korvane_detector* detector = nullptr;
    EXPECT_EQ(korvane_detector_create(&detector), KORVANE_OK);
    EXPECT_EQ(korvane_detector_feed(detector, bytes.data(), bytes.size()), KORVANE_OK);
    const korvane_status status = korvane_detector_finish(detector, verdict);
    korvane_detector_free(detector);
    return status;
  };
  for (const auto& call : {+detectInto, +finishInto}) {
    Memory old(sizeof(Verdict10));
    ASSERT_EQ(call(Unclear, old.As<korvane_verdict>()), KORVANE_OK);
    ExpectSameTenFields(*old.As<Verdict10>(), want);
    EXPECT_EQ(old.As<Verdict10>()->struct_size, sizeof(Verdict10));
    EXPECT_EQ(old.FirstWrittenFrom(sizeof(Verdict10)), old.bytes.size());

    Memory current(sizeof(korvane_verdict));
    ASSERT_EQ(call(Unclear, current.As<korvane_verdict>()), KORVANE_OK);
    EXPECT_EQ(current.As<korvane_verdict>()->rival, want.rival);
    EXPECT_EQ(current.FirstWrittenFrom(sizeof(korvane_verdict)), current.bytes.size());

    Memory later(sizeof(korvane_verdict) + 40);
    ASSERT_EQ(call(Lithuanian, later.As<korvane_verdict>()), KORVANE_OK);
    EXPECT_EQ(later.As<korvane_verdict>()->kind, KORVANE_VERDICT_CODEPAGE);
    EXPECT_EQ(later.As<korvane_verdict>()->codepage, KORVANE_CP775);
    EXPECT_EQ(later.As<korvane_verdict>()->struct_size, sizeof(korvane_verdict) + 40);
    EXPECT_EQ(later.FirstWrittenFrom(sizeof(korvane_verdict)), later.bytes.size());

    // One byte short of 1.0's fields: refused, and nothing after the size is written.
    Memory shorter(sizeof(Verdict10) - 1);
    EXPECT_EQ(call(Unclear, shorter.As<korvane_verdict>()), KORVANE_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(shorter.FirstWrittenFrom(sizeof(size_t)), shorter.bytes.size());
  }
}

// A describe call at 1.0's size and at a later header's larger one fills the fields as `want`
// has them (`expectSame`) and writes nothing past 1.0's; a size one byte short of the last field
// is refused and nothing after the size is written.
template <typename Info, typename ExpectSame>
void ExpectDescribedAtEachSize(korvane_status (*describe)(int, Info*), int id, const Info& want,
                               std::size_t size10, std::size_t shortSize, int shortId,
                               ExpectSame expectSame) {
  for (const std::size_t size : {size10, size10 + 24}) {
    Memory memory(size);
    ASSERT_EQ(describe(id, memory.As<Info>()), KORVANE_OK) << size;
    const Info& got = *memory.As<Info>();
    EXPECT_EQ(got.struct_size, size);
    expectSame(got, want);
    EXPECT_EQ(memory.FirstWrittenFrom(size10), memory.bytes.size()) << size;
  }
  Memory shorter(shortSize);
  EXPECT_EQ(describe(shortId, shorter.As<Info>()), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(shorter.FirstWrittenFrom(sizeof(size_t)), shorter.bytes.size());
}

TEST(StructSize, ACodePageAndAnEntryOfEachSize) {
  korvane_codepage_info page = KORVANE_CODEPAGE_INFO_INIT;
  ASSERT_EQ(korvane_codepage_describe(KORVANE_ISO_8859_13, &page), KORVANE_OK);
  ExpectDescribedAtEachSize(
      korvane_codepage_describe, KORVANE_ISO_8859_13, page, CodePageInfo10,
      offsetof(korvane_codepage_info, entry) + sizeof(int) - 1, KORVANE_CP775,
      [](const korvane_codepage_info& got, const korvane_codepage_info& want) {
        EXPECT_STREQ(got.name, want.name);
        EXPECT_STREQ(got.iconv_name, want.iconv_name);
        EXPECT_STREQ(got.python_name, want.python_name);
        EXPECT_STREQ(got.aliases, want.aliases);
        EXPECT_EQ(got.entry, want.entry);
      });

  korvane_entry_info entry = KORVANE_ENTRY_INFO_INIT;
  ASSERT_EQ(korvane_entry_describe(3, &entry), KORVANE_OK);
  ExpectDescribedAtEachSize(korvane_entry_describe, 3, entry, EntryInfo10,
                            offsetof(korvane_entry_info, common_member) + sizeof(int) - 1, 3,
                            [](const korvane_entry_info& got, const korvane_entry_info& want) {
                              EXPECT_STREQ(got.name, want.name);
                              EXPECT_STREQ(got.aliases, want.aliases);
                              EXPECT_EQ(got.letters, want.letters);
                              EXPECT_STREQ(got.letters_utf8, want.letters_utf8);
                              EXPECT_EQ(got.common_member, want.common_member);
                            });
}

// A report of 1.0's size holds all 16 rows; a later one's tail is left alone, and so are the
// rows past a smaller size.
TEST(StructSize, AReportOfEachSize) {
  korvane_histogram histogram;
  ASSERT_EQ(korvane_histogram_clear(&histogram), KORVANE_OK);
  ASSERT_EQ(korvane_histogram_add(&histogram, Lithuanian.data(), Lithuanian.size()), KORVANE_OK);
  korvane_report want = KORVANE_REPORT_INIT;
  ASSERT_EQ(korvane_report_data(&histogram, &want), KORVANE_OK);
  ASSERT_GT(want.row_count, 1U);
  for (const std::size_t size : {Report10, Report10 + 32}) {
    Memory memory(size);
    ASSERT_EQ(korvane_report_data(&histogram, memory.As<korvane_report>()), KORVANE_OK) << size;
    const korvane_report& got = *memory.As<korvane_report>();
    EXPECT_EQ(got.struct_size, size);
    EXPECT_EQ(got.total, want.total);
    ASSERT_EQ(got.row_count, want.row_count);
    for (std::size_t i = 0; i < want.row_count; ++i) {
      EXPECT_EQ(got.rows[i].entry, want.rows[i].entry);
      EXPECT_EQ(got.rows[i].score, want.rows[i].score);
      EXPECT_STREQ(got.rows[i].seen, want.rows[i].seen);
    }
    EXPECT_EQ(memory.FirstWrittenFrom(Report10), memory.bytes.size()) << size;
  }
  const std::size_t oneRow = offsetof(korvane_report, rows) + sizeof(korvane_report_row);
  Memory small(oneRow);
  EXPECT_EQ(korvane_report_data(&histogram, small.As<korvane_report>()), KORVANE_OUTPUT_FULL);
  EXPECT_EQ(small.As<korvane_report>()->row_count, 1U);
  EXPECT_EQ(small.FirstWrittenFrom(oneRow), small.bytes.size());
  Memory shorter(offsetof(korvane_report, rows) - 1);
  EXPECT_EQ(korvane_report_data(&histogram, shorter.As<korvane_report>()),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(shorter.FirstWrittenFrom(sizeof(size_t)), shorter.bytes.size());
}

// A character cut at the end of a prefix is left out, whatever its length and wherever the cut;
// a whole last character, of any length, is kept. With only ASCII before it, the cut bytes are
// not left out: the input is no ASCII.
TEST(VerdictPrefix, AWholeLastCharacterIsKeptAndACutOneLeftOut) {
  constexpr std::string_view start = "\xC5\xBE\xC4\x85sys ";  // "žąsys "
  for (const std::string_view character :
       {std::string_view("\xC4\x85"), std::string_view("\xE2\x80\x9E"),
        std::string_view("\xF0\x9F\x98\x80")}) {
    const std::string whole = std::string(start) + std::string(character);
    korvane_verdict verdict = KORVANE_VERDICT_INIT;
    ASSERT_EQ(korvane_detect(whole.data(), whole.size(), KORVANE_DETECT_PREFIX, &verdict),
              KORVANE_OK);
    EXPECT_EQ(verdict.kind, KORVANE_VERDICT_UTF8) << character.size();
    EXPECT_EQ(verdict.input_size, whole.size()) << character.size();
    for (std::size_t cut = 1; cut < character.size(); ++cut) {
      ASSERT_EQ(korvane_detect(whole.data(), start.size() + cut, KORVANE_DETECT_PREFIX, &verdict),
                KORVANE_OK);
      EXPECT_EQ(verdict.kind, KORVANE_VERDICT_UTF8) << character.size() << " cut at " << cut;
      EXPECT_EQ(verdict.input_size, start.size()) << character.size() << " cut at " << cut;
      const std::string ascii = "zasys " + std::string(character.substr(0, cut));
      ASSERT_EQ(korvane_detect(ascii.data(), ascii.size(), KORVANE_DETECT_PREFIX, &verdict),
                KORVANE_OK);
      EXPECT_NE(verdict.kind, KORVANE_VERDICT_ASCII) << character.size() << " cut at " << cut;
      EXPECT_EQ(verdict.input_size, ascii.size()) << character.size() << " cut at " << cut;
    }
  }
}

}  // namespace
