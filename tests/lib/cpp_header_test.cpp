// korvane.hpp over the C API: handles, views, and which failures are values and which throw.
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvane/korvane.hpp"

namespace {

// "Žąsys ėjo į šilą" in UTF-8.
constexpr std::string_view Text = "\xC5\xBD\xC4\x85sys \xC4\x97jo \xC4\xAF \xC5\xA1il\xC4\x85";

std::string Convert(int from, int to, std::string_view in) {
  korvane::Converter converter(from, to);
  std::string out;
  // The flush makes an unfinished character at the end of the input a stop, so every text passed
  // has to convert completely.
  EXPECT_FALSE(converter.Append(in, out, KORVANE_FLUSH).Stopped());
  return out;
}

// Every page the iteration gives is found again by each of its names, so a page added to the
// library needs nothing here to be listed and looked up.
TEST(CppHeader, EveryPageIsFoundByItsNames) {
  for (int page = korvane::Utf8; page < korvane::CodePageCount(); ++page) {
    const korvane::CodePage described = korvane::DescribeCodePage(page);
    for (const std::string_view name :
         {described.name, described.iconvName, described.pythonName}) {
      // The loop starts at UTF-8, which is found only when true is passed, as checked below.
      EXPECT_EQ(korvane::FindCodePage(name, true), page) << name;
    }
    if (described.entry >= 0) {
      EXPECT_EQ(korvane::DescribeEntry(described.entry).id, described.entry);
    }
  }
  EXPECT_EQ(korvane::FindCodePage("utf-8"), std::nullopt);
  // lat7 names an entry and no page; ascii is an entry too, but only when asked for.
  EXPECT_EQ(korvane::FindEntry("lat7"), 4);
  EXPECT_EQ(korvane::FindEntry("ascii"), std::nullopt);
  EXPECT_EQ(korvane::FindEntry("ascii", true), 0);
  // CP772, CP774 and CP775 share entry 1, and this is the one the library names for it.
  EXPECT_EQ(korvane::DescribeEntry(1).commonMember, KORVANE_CP775);
  EXPECT_EQ(korvane::CharacterOf(KORVANE_WINDOWS_1257, 0xC0), U'Ą');
  EXPECT_EQ(korvane::CharacterOf(KORVANE_WINDOWS_1257, 0x81), std::nullopt);
}

// A number that is no code page throws; what the bytes hold is a result with where it stopped.
TEST(CppHeader, BadArgumentsThrowAndStopsAreValues) {
  try {
    korvane::Converter converter(korvane::CodePageCount(), korvane::Utf8);
    ADD_FAILURE() << "made a converter for no code page";
  } catch (const korvane::Error& error) {
    EXPECT_EQ(error.status(), KORVANE_ERROR_UNKNOWN_CHARSET);
    EXPECT_STREQ(error.what(), "unknown charset");
  }
  EXPECT_THROW(static_cast<void>(korvane::DescribeCodePage(-2)), korvane::Error);

  const std::string cp775 = Convert(korvane::Utf8, KORVANE_CP775, Text);
  EXPECT_EQ(Convert(KORVANE_CP775, KORVANE_WINDOWS_1257, cp775),
            Convert(korvane::Utf8, KORVANE_WINDOWS_1257, Text));
  EXPECT_EQ(Convert(KORVANE_CP775, korvane::Utf8, cp775), Text);

  korvane::Converter converter(korvane::Utf8, KORVANE_CP775);
  std::string out = "kept ";
  // Append adds to out and leaves what it held. The three bytes of ╔ become the one byte 0xC9.
  const korvane::ConvertStep step = converter.Append("ab\xE2\x95\x94", out);  // ╔ U+2554
  EXPECT_EQ(step.status, KORVANE_OK);
  EXPECT_EQ(converter.Append("x\xD0\x96", out).status, KORVANE_ERROR_NO_MAPPING);  // Ж
  EXPECT_EQ(out, "kept ab\xC9x");
  const korvane::ConvertStop stop = converter.Stop();
  EXPECT_EQ(stop.status, KORVANE_ERROR_NO_MAPPING);
  // Counts input bytes over both Append calls: 5 in the first, then x at 5, so Ж starts at 6. What
  // was converted before it stays in out.
  EXPECT_EQ(stop.offset, 6U);
  EXPECT_EQ(stop.value, 0x416U);
  converter.Reset();
  EXPECT_EQ(converter.Stop().status, KORVANE_OK);
}

TEST(CppHeader, DetectorInPiecesGivesTheWholeVerdictAndReport) {
  const std::string bytes =
      Convert(korvane::Utf8, KORVANE_CP775, std::string(Text) + " " + std::string(Text));
  const korvane::Verdict whole = korvane::Detect(bytes);
  korvane::Detector detector;
  detector.Feed(std::string_view(bytes).substr(0, 7));
  detector.Feed(std::string_view(bytes).substr(7));
  // No report before Finish, and no more bytes after it: both throw.
  EXPECT_THROW(static_cast<void>(detector.ClassicReport()), korvane::Error);
  const korvane::Verdict pieces = detector.Finish();
  EXPECT_EQ(pieces.kind, whole.kind);
  EXPECT_EQ(pieces.codepage, whole.codepage);
  EXPECT_EQ(pieces.KindName(), whole.KindName());
  EXPECT_THROW(detector.Feed("more"), korvane::Error);
  const korvane::Report report = detector.ClassicReport();
  const korvane::Report expected = korvane::ReportOf(bytes);
  ASSERT_EQ(report.Rows().size(), expected.Rows().size());
  // Without this two empty reports would agree and the loop would check nothing.
  ASSERT_FALSE(report.Rows().empty());
  for (std::size_t i = 0; i < report.Rows().size(); ++i) {
    EXPECT_EQ(report.Rows()[i].entry, expected.Rows()[i].entry);
    EXPECT_STREQ(report.Rows()[i].seen, expected.Rows()[i].seen);
  }
  // Reset opens a finished detector again and drops its bytes, or the earlier Lithuanian letters
  // would keep the verdict from being ASCII.
  detector.Reset();
  detector.Feed("plain");
  EXPECT_EQ(detector.Finish().kind, KORVANE_VERDICT_ASCII);
}

// Repair, the plan and the first difference: results as values, arguments no call could mean
// as Error.
TEST(CppHeader, RepairPlanAndDifferenceAreValues) {
  const std::string cp775 = Convert(korvane::Utf8, KORVANE_CP775, Text);
  // The damage to undo: CP775 bytes read as CP437. ą is 0xD0 in CP775, which CP437 shows as ╨.
  const std::string mojibake = Convert(KORVANE_CP437, korvane::Utf8, cp775);
  // The page the bytes were really in comes first, then the one they were misread as.
  const std::array<int, 2> chain = {KORVANE_CP775, KORVANE_CP437};
  std::string out = "kept ";
  EXPECT_EQ(korvane::Repair(mojibake, chain, out), KORVANE_OK);
  EXPECT_EQ(out, "kept " + std::string(Text));
  // Not exact: the status, and out as it was.
  EXPECT_EQ(korvane::Repair(mojibake + "\xEF\xBF\xBD", chain, out), KORVANE_ERROR_NO_MAPPING);
  // U+FFFD isn't in CP437, so the call fails at its last character, and nothing of the part before
  // it may be left in out.
  EXPECT_EQ(out, "kept " + std::string(Text));
  // One page alone describes no misreading, so this throws and isn't a status.
  EXPECT_THROW(static_cast<void>(korvane::Repair(mojibake, std::span(chain).first(1), out)),
               korvane::Error);

  const korvane::Verdict verdict = korvane::Detect(cp775 + " " + cp775 + " " + cp775);
  // Ends the test on another kind, since the plan below takes its source from the detected page.
  ASSERT_EQ(verdict.kind, KORVANE_VERDICT_CODEPAGE);
  const std::optional<korvane::Plan> plan = korvane::PlanFor(verdict, nullptr, "lat7");
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->action, KORVANE_PLAN_CONVERT);
  EXPECT_EQ(plan->source, verdict.codepage);
  // Entry lat7 also has Windows-1257; the plan settles on the ISO page.
  EXPECT_EQ(plan->target, KORVANE_ISO_8859_13);
  EXPECT_TRUE(plan->Chain().empty());
  // A name the library doesn't know gives no plan, while the refused last argument below throws.
  EXPECT_EQ(korvane::PlanFor(verdict, "ebcdic-lt", nullptr), std::nullopt);
  EXPECT_THROW(static_cast<void>(korvane::PlanFor(verdict, nullptr, nullptr, 64)), korvane::Error);

  // Only a view: word points into cp775 as well, which has to outlive both.
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(cp775.data()),
                                             cp775.size());
  const std::span<const unsigned char> word =
      korvane::FirstDifference(bytes, KORVANE_CP775, KORVANE_CP770);
  ASSERT_FALSE(word.empty());
  EXPECT_EQ(word.data(), bytes.data());  // "Žąsys", the first word
  EXPECT_TRUE(korvane::FirstDifference(bytes, KORVANE_CP775, KORVANE_CP775).empty());

  const korvane::Report report = korvane::ReportOf(cp775);
  ASSERT_FALSE(report.Rows().empty());
  EXPECT_EQ(report.Line(0).entry, report.Rows()[0].entry);
  // Rows are counted from 0, so the size is the first index past the end.
  EXPECT_THROW(static_cast<void>(report.Line(report.Rows().size())), korvane::Error);
}

}  // namespace
