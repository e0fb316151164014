// The conversion plan through the C API: one table of verdicts and names against what to do,
// the arguments it refuses, the word two readings first differ at, and the ASCII-only converter
// a plan's ascii_only asks for.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvane/korvane.h"

namespace {

korvane_verdict VerdictOf(int kind, int page = -1) {
  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  // A kind from a later library may be no value of this header's enum: stored as its int.
  static_assert(sizeof kind == sizeof verdict.kind);
  std::memcpy(&verdict.kind, &kind, sizeof kind);
  verdict.codepage = page;
  return verdict;
}

TEST(PlanApi, EachVerdictAndNamePairHasItsPlan) {
  constexpr int U = KORVANE_UTF8;
  struct Case {
    int kind;
    int page;
    const char* source;
    const char* target;
    unsigned flags;
    korvane_plan_action action;
    korvane_plan_reason reason;
    int from;
    int to;
    int asciiOnly;
    int dropMark;
    int entry;
  };
  const std::vector<Case> cases = {
      // ASCII needs nothing whatever the target, but stays ASCII.
      {KORVANE_VERDICT_ASCII, -1, nullptr, nullptr, 0, KORVANE_PLAN_NOTHING,
       KORVANE_PLAN_REASON_ASCII, U, U, 1, 0, -1},
      {KORVANE_VERDICT_ASCII, -1, "cp775", "CP775", 0, KORVANE_PLAN_NOTHING,
       KORVANE_PLAN_REASON_ASCII, KORVANE_CP775, KORVANE_CP775, 1, 0, -1},
      // Binary is refused, named or not, a stream or not.
      {KORVANE_VERDICT_BINARY, -1, "cp775", nullptr, KORVANE_PLAN_PREFIX, KORVANE_PLAN_REFUSE,
       KORVANE_PLAN_REASON_BINARY, U, U, 0, 0, -1},
      // The verdict's page, and an entry as the target keeping its member.
      {KORVANE_VERDICT_CODEPAGE, KORVANE_CP775, "auto", nullptr, 0, KORVANE_PLAN_CONVERT,
       KORVANE_PLAN_REASON_NONE, KORVANE_CP775, U, 0, 0, -1},
      {KORVANE_VERDICT_CODEPAGE, KORVANE_CP772, "AUTO", "775", 0, KORVANE_PLAN_NOTHING,
       KORVANE_PLAN_REASON_SAME, KORVANE_CP772, KORVANE_CP772, 0, 0, -1},
      {KORVANE_VERDICT_CODEPAGE, KORVANE_WINDOWS_1257, nullptr, "775", 0, KORVANE_PLAN_CONVERT,
       KORVANE_PLAN_REASON_NONE, KORVANE_WINDOWS_1257, KORVANE_CP775, 0, 0, -1},
      // An entry as the source: the verdict's member, else the common one.
      {KORVANE_VERDICT_CODEPAGE, KORVANE_CP772, "775", nullptr, 0, KORVANE_PLAN_CONVERT,
       KORVANE_PLAN_REASON_NONE, KORVANE_CP772, U, 0, 0, 1},
      {KORVANE_VERDICT_CODEPAGE, KORVANE_WINDOWS_1257, "775", nullptr, 0, KORVANE_PLAN_CONVERT,
       KORVANE_PLAN_REASON_NONE, KORVANE_CP775, U, 0, 0, 1},
      {KORVANE_VERDICT_UNCLEAR, -1, "lat7", "utf8", 0, KORVANE_PLAN_CONVERT,
       KORVANE_PLAN_REASON_NONE, KORVANE_ISO_8859_13, U, 0, 0, 4},
      // UTF-8: into a page without its mark; never read as a page.
      {KORVANE_VERDICT_UTF8, -1, nullptr, "cp775", 0, KORVANE_PLAN_CONVERT,
       KORVANE_PLAN_REASON_NONE, U, KORVANE_CP775, 0, 1, -1},
      {KORVANE_VERDICT_UTF8, -1, nullptr, nullptr, 0, KORVANE_PLAN_NOTHING,
       KORVANE_PLAN_REASON_SAME, U, U, 0, 0, -1},
      {KORVANE_VERDICT_UTF8, -1, "cp775", nullptr, 0, KORVANE_PLAN_NOTHING,
       KORVANE_PLAN_REASON_SAME, U, U, 0, 0, -1},
      {KORVANE_VERDICT_UTF8, -1, "cp775", "cp770", KORVANE_PLAN_PREFIX, KORVANE_PLAN_REFUSE,
       KORVANE_PLAN_REASON_UTF8, KORVANE_CP775, KORVANE_CP770, 0, 0, -1},
      // UTF-8 named into UTF-8 for an input that is not: refused, whole (a stream's start may not
      // say).
      {KORVANE_VERDICT_CODEPAGE, KORVANE_CP775, "utf-8", nullptr, 0, KORVANE_PLAN_REFUSE,
       KORVANE_PLAN_REASON_NOT_UTF8, U, U, 0, 0, -1},
      {KORVANE_VERDICT_TOO_SHORT, -1, "utf8", "utf-8", 0, KORVANE_PLAN_REFUSE,
       KORVANE_PLAN_REASON_NOT_UTF8, U, U, 0, 0, -1},
      {KORVANE_VERDICT_CODEPAGE, KORVANE_CP775, "utf-8", nullptr, KORVANE_PLAN_PREFIX,
       KORVANE_PLAN_NOTHING, KORVANE_PLAN_REASON_SAME, U, U, 0, 0, -1},
      {KORVANE_VERDICT_MOJIBAKE, -1, "utf-8", nullptr, 0, KORVANE_PLAN_NOTHING,
       KORVANE_PLAN_REASON_SAME, U, U, 0, 0, -1},
      // A verdict naming no page asks for one; a kind this library does not know too.
      {KORVANE_VERDICT_UNCLEAR, -1, nullptr, nullptr, 0, KORVANE_PLAN_REFUSE,
       KORVANE_PLAN_REASON_UNDECIDED, U, U, 0, 0, -1},
      {KORVANE_VERDICT_TOO_SHORT, -1, nullptr, nullptr, KORVANE_PLAN_WITH_REPAIR,
       KORVANE_PLAN_REFUSE, KORVANE_PLAN_REASON_UNDECIDED, U, U, 0, 0, -1},
      {99, -1, nullptr, nullptr, 0, KORVANE_PLAN_REFUSE, KORVANE_PLAN_REASON_UNDECIDED, U, U, 0, 0,
       -1},
      {KORVANE_VERDICT_UNCLEAR, -1, "cp775", "cp775", 0, KORVANE_PLAN_NOTHING,
       KORVANE_PLAN_REASON_SAME, KORVANE_CP775, KORVANE_CP775, 0, 0, -1},
      // Mojibake: repaired only when asked, and never on a stream's start.
      {KORVANE_VERDICT_MOJIBAKE, -1, nullptr, "cp775", KORVANE_PLAN_WITH_REPAIR,
       KORVANE_PLAN_REPAIR, KORVANE_PLAN_REASON_NONE, U, KORVANE_CP775, 0, 1, -1},
      {KORVANE_VERDICT_MOJIBAKE, -1, nullptr, nullptr, 0, KORVANE_PLAN_REFUSE,
       KORVANE_PLAN_REASON_UNDECIDED, U, U, 0, 0, -1},
      {KORVANE_VERDICT_MOJIBAKE, -1, nullptr, nullptr,
       KORVANE_PLAN_WITH_REPAIR | KORVANE_PLAN_PREFIX, KORVANE_PLAN_REFUSE,
       KORVANE_PLAN_REASON_UNDECIDED, U, U, 0, 0, -1},
      // A stream's start: the source named is taken; an ASCII start kept by it stays ASCII.
      {KORVANE_VERDICT_ASCII, -1, "cp775", nullptr, KORVANE_PLAN_PREFIX, KORVANE_PLAN_CONVERT,
       KORVANE_PLAN_REASON_NONE, KORVANE_CP775, U, 0, 0, -1},
      {KORVANE_VERDICT_ASCII, -1, "cp775", "cp775", KORVANE_PLAN_PREFIX, KORVANE_PLAN_NOTHING,
       KORVANE_PLAN_REASON_SAME, KORVANE_CP775, KORVANE_CP775, 1, 0, -1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    korvane_verdict verdict = VerdictOf(c.kind, c.page);
    verdict.chain_length = 2;
    verdict.chain[0] = KORVANE_CP775;
    verdict.chain[1] = KORVANE_CP437;
    korvane_plan plan = KORVANE_PLAN_INIT;
    ASSERT_EQ(korvane_plan_for(&verdict, c.source, c.target, c.flags, &plan), KORVANE_OK) << i;
    EXPECT_EQ(plan.action, c.action) << i;
    EXPECT_EQ(plan.reason, c.reason) << i;
    if (c.action != KORVANE_PLAN_REFUSE || c.reason == KORVANE_PLAN_REASON_UTF8) {
      EXPECT_EQ(plan.source, c.from) << i;
      EXPECT_EQ(plan.target, c.to) << i;
    }
    EXPECT_EQ(plan.ascii_only, c.asciiOnly) << i;
    EXPECT_EQ(plan.drop_mark, c.dropMark) << i;
    EXPECT_EQ(plan.source_entry, c.entry) << i;
    const bool repair = c.action == KORVANE_PLAN_REPAIR;
    EXPECT_EQ(plan.chain_length, repair ? 2U : 0U) << i;
    if (repair) {
      EXPECT_EQ(plan.chain[0], KORVANE_CP775);
      EXPECT_EQ(plan.chain[1], KORVANE_CP437);
    }
  }
}

TEST(PlanApi, NamesAndArgumentsItRefuses) {
  const korvane_verdict verdict = VerdictOf(KORVANE_VERDICT_CODEPAGE, KORVANE_CP775);
  korvane_plan plan = KORVANE_PLAN_INIT;
  plan.source = 12345;
  EXPECT_EQ(korvane_plan_for(&verdict, "cp999", nullptr, 0, &plan), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_plan_for(&verdict, nullptr, "auto", 0, &plan), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_plan_for(&verdict, nullptr, "", 0, &plan), KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(plan.source, 12345);  // left as it was
  EXPECT_EQ(korvane_plan_for(nullptr, nullptr, nullptr, 0, &plan), KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_plan_for(&verdict, nullptr, nullptr, 0, nullptr),
            KORVANE_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(korvane_plan_for(&verdict, nullptr, nullptr, 4, &plan), KORVANE_ERROR_INVALID_ARGUMENT);
  korvane_plan small = KORVANE_PLAN_INIT;
  small.struct_size = sizeof(size_t);
  EXPECT_EQ(korvane_plan_for(&verdict, nullptr, nullptr, 0, &small),
            KORVANE_ERROR_INVALID_ARGUMENT);
  const korvane_verdict noPage = VerdictOf(KORVANE_VERDICT_CODEPAGE, korvane_codepage_count());
  EXPECT_EQ(korvane_plan_for(&noPage, nullptr, nullptr, 0, &plan), KORVANE_ERROR_INVALID_ARGUMENT);
  // A caller built against a later header, with a larger plan: the rest is left as it was.
  struct Later {
    korvane_plan plan;
    int added;
  } later{};
  later.plan.struct_size = sizeof later;
  later.added = 7;
  ASSERT_EQ(korvane_plan_for(&verdict, nullptr, nullptr, 0, &later.plan), KORVANE_OK);
  EXPECT_EQ(later.plan.source, KORVANE_CP775);
  EXPECT_EQ(later.plan.struct_size, sizeof later);
  EXPECT_EQ(later.added, 7);
}

TEST(PlanApi, ReadingsDifferAtTheWordAroundTheFirstDifference) {
  // 0xD0 is š in CP775 and ą in CP770; the word around it ends at the blank and the mark.
  const std::string text = "Labas, pa\xD0ol\xD0s vakare";
  std::size_t start = 1;
  std::size_t end = 1;
  ASSERT_EQ(
      korvane_readings_differ(text.data(), text.size(), KORVANE_CP775, KORVANE_CP770, &start, &end),
      KORVANE_OK);
  EXPECT_EQ(text.substr(start, end - start), "pa\xD0ol\xD0s");
  ASSERT_EQ(
      korvane_readings_differ(text.data(), text.size(), KORVANE_CP775, KORVANE_CP775, &start, &end),
      KORVANE_OK);
  EXPECT_EQ(start, end);
  EXPECT_EQ(korvane_readings_differ(text.data(), text.size(), KORVANE_CP775, -1, &start, &end),
            KORVANE_ERROR_UNKNOWN_CHARSET);
  EXPECT_EQ(korvane_readings_differ(nullptr, 1, KORVANE_CP775, KORVANE_CP770, &start, &end),
            KORVANE_ERROR_INVALID_ARGUMENT);
}

// ASCII is copied whatever the pair; the first high byte stops the stream, substitute or not,
// at its offset in the whole stream.
TEST(PlanApi, AnAsciiOnlyConverterStopsAtTheFirstHighByte) {
  for (const unsigned substitute : {0U, static_cast<unsigned>(KORVANE_SUBSTITUTE)}) {
    korvane_converter* converter = nullptr;
    ASSERT_EQ(korvane_converter_create(KORVANE_CP775, KORVANE_UTF8, KORVANE_ASCII_ONLY | substitute,
                                       &converter),
              KORVANE_OK);
    char out[8] = {};
    std::size_t consumed = 0;
    std::size_t produced = 0;
    EXPECT_EQ(korvane_convert(converter, "abcdef", 6, &consumed, out, 4, &produced, 0),
              KORVANE_OUTPUT_FULL);
    EXPECT_EQ(consumed, 4U);
    EXPECT_EQ(std::string(out, produced), "abcd");
    EXPECT_EQ(korvane_convert(converter, "ef", 2, &consumed, out, 8, &produced, 0), KORVANE_OK);
    EXPECT_EQ(korvane_convert(converter, "g\xC4h", 3, &consumed, out, 8, &produced, 0),
              KORVANE_ERROR_UNDEFINED_BYTE);
    EXPECT_EQ(consumed, 1U);
    EXPECT_EQ(std::string(out, produced), "g");
    korvane_status error = KORVANE_OK;
    uint64_t offset = 0;
    uint32_t value = 0;
    ASSERT_EQ(korvane_converter_error(converter, &error, &offset, &value), KORVANE_OK);
    EXPECT_EQ(error, KORVANE_ERROR_UNDEFINED_BYTE);
    EXPECT_EQ(offset, 7U);
    EXPECT_EQ(value, 0xC4U);
    korvane_converter_free(converter);
  }
}

}  // namespace

namespace {

// A converted page's start through the rewrite: the bytes it gives, or "" when it changed none.
std::string Rewritten(const std::string& in) {
  std::string out(in.size() + 20, '\0');
  std::size_t produced = 0;
  int changed = -1;
  EXPECT_EQ(korvane_declaration_rewrite(in.data(), in.size(), out.data(), out.size(), &produced,
                                        &changed),
            KORVANE_OK);
  out.resize(produced);
  EXPECT_EQ(changed != 0, out != in) << in;
  return changed != 0 ? out : "";
}

}  // namespace

TEST(PlanApi, ADeclarationIsRewrittenWithTheBytesOrTheFileIsLeft) {
  korvane_verdict verdict = VerdictOf(KORVANE_VERDICT_CODEPAGE, KORVANE_WINDOWS_1257);
  verdict.declared = KORVANE_WINDOWS_1257;
  verdict.declared_source = KORVANE_DECLARED_IN_META;
  korvane_plan plan = KORVANE_PLAN_INIT;
  ASSERT_EQ(korvane_plan_for(&verdict, nullptr, "utf-8", 0, &plan), KORVANE_OK);
  EXPECT_EQ(plan.action, KORVANE_PLAN_CONVERT);
  EXPECT_NE(plan.rewrite_declaration, 0);
  // Into a code page the declaration is not rewritten (a UTF-8 label only).
  ASSERT_EQ(korvane_plan_for(&verdict, nullptr, "cp775", 0, &plan), KORVANE_OK);
  EXPECT_EQ(plan.rewrite_declaration, 0);
  // One that cannot be rewritten safely leaves the file, with its reason.
  verdict.declared_block = KORVANE_DECLARATION_ENCODED;
  ASSERT_EQ(korvane_plan_for(&verdict, nullptr, "utf-8", 0, &plan), KORVANE_OK);
  EXPECT_EQ(plan.action, KORVANE_PLAN_REFUSE);
  EXPECT_EQ(plan.reason, KORVANE_PLAN_REASON_DECLARATION);
  // A verdict from a caller built before declarations were read says nothing of one.
  verdict.struct_size = offsetof(korvane_verdict, declared);
  ASSERT_EQ(korvane_plan_for(&verdict, nullptr, "utf-8", 0, &plan), KORVANE_OK);
  EXPECT_EQ(plan.action, KORVANE_PLAN_CONVERT);
  EXPECT_EQ(plan.rewrite_declaration, 0);
  // Declared UTF-8 already, or by a byte order mark: nothing to rewrite.
  verdict.struct_size = sizeof verdict;
  verdict.declared_block = KORVANE_DECLARATION_REWRITABLE;
  verdict.declared = KORVANE_UTF8;
  ASSERT_EQ(korvane_plan_for(&verdict, nullptr, "utf-8", 0, &plan), KORVANE_OK);
  EXPECT_EQ(plan.rewrite_declaration, 0);
}

TEST(PlanApi, TheRewriteChangesTheDeclarationOnly) {
  EXPECT_EQ(Rewritten("<html><head><meta charset=\"windows-1257\"><p>charset=windows-1257</p>"),
            "<html><head><meta charset=\"utf-8\"><p>charset=windows-1257</p>");
  EXPECT_EQ(Rewritten("<?xml version=\"1.0\" encoding='cp1257'?>\n<a>encoding='cp1257'</a>"),
            "<?xml version=\"1.0\" encoding='UTF-8'?>\n<a>encoding='cp1257'</a>");
  EXPECT_EQ(Rewritten("@charset \"l1\";\nb { content: \"@charset\" }"),
            "@charset \"UTF-8\";\nb { content: \"@charset\" }");
  EXPECT_EQ(Rewritten("<meta charset=\"utf-8\">"), "");
  EXPECT_EQ(Rewritten("plain words, charset=windows-1257"), "");
  // Two declarations that disagree: neither is touched.
  EXPECT_EQ(Rewritten("<meta charset=\"windows-1257\"><meta charset=\"koi8-r\">"), "");
  // Too little room: nothing written, and the size it needs.
  const std::string in = "<meta charset=\"l1\">";
  std::string out(in.size(), '\0');
  std::size_t produced = 0;
  int changed = 0;
  EXPECT_EQ(korvane_declaration_rewrite(in.data(), in.size(), out.data(), out.size(), &produced,
                                        &changed),
            KORVANE_OUTPUT_FULL);
  EXPECT_EQ(produced, in.size() + 3);
  EXPECT_EQ(korvane_declaration_rewrite(nullptr, 0, nullptr, 0, nullptr, &changed),
            KORVANE_ERROR_INVALID_ARGUMENT);
}
