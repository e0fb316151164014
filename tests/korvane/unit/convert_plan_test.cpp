// convert's plan step on its own: the library's plan for a verdict and the names given, in the
// program's terms, over a table of inputs, names and choices, with the words of the line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "charset_names.h"
#include "convert_plan.h"
#include "korvane/korvane.hpp"

namespace korvane::cli {
namespace {

constexpr std::string_view kText =
    "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus.\n"
    "Ąžuolų giriose čiulba paukščiai; įlankoje gęsta ūkana, o vėjas pučia.\n"
    "Mūsų šuo čiaupė kaulą ir, kęsdamas žiemą, ilgai miegojo prie krosnies.\n"
    "Senelė pasakojo, kad Ūla teka per Dzūkiją, o Nemunas - per visą Lietuvą.\n";

// The text in a page, through the library's converter.
std::string InPage(std::string_view text, std::string_view page) {
  korvane::Converter converter(korvane::Utf8, *korvane::FindCodePage(page, false));
  std::string out;
  EXPECT_FALSE(converter.Append(text, out, KORVANE_FLUSH).Stopped());
  return out;
}

InputVerdict VerdictOf(std::string_view bytes, bool whole) {
  InputVerdict verdict;
  static_cast<korvane::Verdict&>(verdict) =
      korvane::Detect(bytes, whole ? 0U : static_cast<unsigned>(KORVANE_DETECT_PREFIX));
  return verdict;
}

struct Case {
  std::string_view what;
  std::string bytes;
  std::string_view from;  // as --from takes it
  std::string_view to;
  bool repair;
  bool tidy;   // --line-ends lf
  bool whole;  // a file, not the start of a pipe
  PlanAction action;
  std::string_view source;  // the sides' names, "ascii" for text kept ASCII
  std::string_view target;
  std::string_view words;  // "" where nothing is said
  bool tidyOnly;
  bool dropMark;
};

std::string SideName(Encoding side) {
  return side.IsAscii() ? "ascii" : std::string(CodepageName(side.codepage));
}

TEST(ConvertPlan, TheLibrarysPlanInTheProgramsTerms) {
  const std::string ascii = "Plain words only, nothing more.\n";
  const std::string utf8(kText);
  const std::string marked = "\xEF\xBB\xBF" + utf8;
  const std::string cp775 = InPage(kText, "cp775");
  const std::string binary =
      std::string("\x00\x01\x02\x03", 4) + "text" + std::string("\x00\xFF\xFE", 3);
  const Case cases[] = {
      {"ascii needs nothing", ascii, "auto", "utf-8", false, false, true, PlanAction::Nothing,
       "ascii", "ascii", "ascii, nothing to change", false, false},
      {"ascii only tidied", ascii, "auto", "utf-8", false, true, true, PlanAction::Convert, "ascii",
       "ascii", "ascii, nothing to change", true, false},
      {"a pipe is never only tidied", ascii, "auto", "utf-8", false, true, false,
       PlanAction::Nothing, "ascii", "ascii", "ascii, nothing to change", false, false},
      {"utf-8 already", utf8, "auto", "utf-8", false, false, true, PlanAction::Nothing, "utf-8",
       "utf-8", "already utf-8", false, false},
      {"utf-8 named as a page, to utf-8", utf8, "cp775", "utf-8", false, false, true,
       PlanAction::Nothing, "utf-8", "utf-8", "already utf-8", false, false},
      {"utf-8 named as a page, to a page", utf8, "cp775", "windows-1257", false, false, true,
       PlanAction::Refuse, "cp775", "windows-1257", "already utf-8, not converted from cp775",
       false, false},
      {"a page decided", cp775, "auto", "utf-8", false, false, true, PlanAction::Convert, "cp775",
       "utf-8", "", false, false},
      {"a page named", cp775, "cp775", "windows-1257", false, false, true, PlanAction::Convert,
       "cp775", "windows-1257", "", false, false},
      {"the mark dropped into a page", marked, "auto", "windows-1257", false, false, true,
       PlanAction::Convert, "utf-8", "windows-1257", "", false, true},
      {"the mark kept in utf-8", marked, "auto", "utf-8", false, false, true, PlanAction::Nothing,
       "utf-8", "utf-8", "already utf-8", false, false},
      {"binary", binary, "auto", "utf-8", false, false, true, PlanAction::Refuse, "", "",
       "binary, skipped", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.fromName = c.from;
    options.toName = c.to;
    options.repair = c.repair;
    options.tidy.lineEnds = c.tidy ? LineEnds::Lf : LineEnds::Keep;
    const ConvertPlan plan = PlanFor(options, VerdictOf(c.bytes, c.whole), c.whole);
    EXPECT_EQ(plan.action, c.action);
    if (!c.source.empty()) {
      EXPECT_EQ(SideName(plan.from), c.source);
      EXPECT_EQ(SideName(plan.to), c.target);
    }
    EXPECT_EQ(plan.words, c.words);
    EXPECT_EQ(plan.tidyOnly, c.tidyOnly);
    EXPECT_EQ(plan.dropMark, c.dropMark);
    EXPECT_FALSE(plan.rewriteDeclaration);
  }
}

// A verdict that names no page is refused with what it rests on and what to do, never a guess.
TEST(ConvertPlan, AnUndecidedVerdictIsRefusedWithAdvice) {
  Options options;
  options.fromName = "auto";
  options.toName = "utf-8";
  const ConvertPlan plan = PlanFor(options, VerdictOf(InPage("Ąžuolas.", "cp775"), true), true);
  EXPECT_EQ(plan.action, PlanAction::Refuse);
  EXPECT_TRUE(plan.words.starts_with("too-short (")) << plan.words;
  EXPECT_NE(plan.words.find("--from"), std::string::npos) << plan.words;
}

// An HTML page's declaration is rewritten to name the target.
TEST(ConvertPlan, ADeclarationIsToBeRewritten) {
  const std::string page = "<html><head><meta charset=\"cp775\"></head><body><p>" +
                           InPage(kText, "cp775") + "</p></body></html>\n";
  Options options;
  options.fromName = "auto";
  options.toName = "utf-8";
  const ConvertPlan plan = PlanFor(options, VerdictOf(page, true), true);
  EXPECT_EQ(plan.action, PlanAction::Convert);
  EXPECT_TRUE(plan.rewriteDeclaration);
}

}  // namespace
}  // namespace korvane::cli
