/*
 * Turns a verdict and the charset names from the options into the library's plan, then restates
 * that plan in the program's own terms. PlanFor copies the two sides and the flags first, then
 * picks the action; conversion and repair leave early, without words. An input with nothing to
 * convert passes through Tidied, which may still make it a conversion, and what remains is refused
 * with the words of RefusalWords.
 */
#include "convert_plan.h"

#include "charset_names.h"
#include "convert_words.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

// A file already in the target is passed through when DOS leftovers are to be tidied.
ConvertPlan Tidied(const Options& options, ConvertPlan plan, bool wholeInput) {
  // Needs the whole input: for a prefix the action stays Nothing. For a file already in utf-8 with
  // lineEnds at Lf, Nothing becomes Convert and tidyOnly marks that the charset stays; the words
  // set before remain in the plan.
  if (options.tidy.Any() && wholeInput && plan.action == PlanAction::Nothing) {
    plan.action = PlanAction::Convert;
    plan.tidyOnly = true;
  }
  return plan;
}

// Why the library's plan refuses the input, as the line says it.
std::string RefusalWords(const InputVerdict& verdict, const korvane::Plan& decided,
                         const ConvertPlan& plan) {
  switch (decided.reason) {
    case KORVANE_PLAN_REASON_BINARY:
      return "binary, skipped";
    case KORVANE_PLAN_REASON_UTF8:
      return "already utf-8, not converted from " + NameOf(plan.from);
    case KORVANE_PLAN_REASON_NOT_UTF8:
      return "not valid UTF-8, not converted";
    case KORVANE_PLAN_REASON_DECLARATION:
      return VerdictName(verdict) + ", not converted: its declaration of " +
             DeclaredWords(verdict) + " cannot be rewritten safely (" +
             (verdict.declared_block == KORVANE_DECLARATION_ENCODED
                  ? "a mail message with encoded or several parts"
                  : "declarations that disagree") +
             ")";
    default:
      return VerdictName(verdict) + " (" + VerdictDetail(verdict) + "), " + VerdictAdvice(verdict);
  }
}

}  // namespace

ConvertPlan PlanFor(const Options& options, const InputVerdict& verdict, bool wholeInput) {
  const unsigned flags =
      (options.repair ? KORVANE_PLAN_WITH_REPAIR : 0U) | (wholeInput ? 0U : KORVANE_PLAN_PREFIX);
  const korvane::Plan decided =
      *korvane::PlanFor(verdict, options.fromName.c_str(), options.toName.c_str(), flags);
  ConvertPlan plan;
  // Text that is to stay ASCII is checked as such; it is named as UTF-8 is.
  plan.from = decided.ascii_only != 0 ? kAsciiOnly : Encoding{decided.source};
  plan.to = decided.ascii_only != 0 ? kAsciiOnly : Encoding{decided.target};
  plan.dropMark = decided.drop_mark != 0;
  plan.rewriteDeclaration = decided.rewrite_declaration != 0;
  // There is no default case: an action not listed here leaves the switch the way a refusal does.
  switch (decided.action) {
    case KORVANE_PLAN_CONVERT:
      plan.action = PlanAction::Convert;
      return plan;
    case KORVANE_PLAN_REPAIR:
      plan.action = PlanAction::Repair;
      return plan;
    case KORVANE_PLAN_NOTHING:
      plan.action = PlanAction::Nothing;
      plan.words = decided.reason == KORVANE_PLAN_REASON_ASCII
                       ? "ascii, nothing to change"
                       : "already " + std::string(CodepageName(decided.target));
      return Tidied(options, plan, wholeInput);
    case KORVANE_PLAN_REFUSE:
      break;
  }
  // The action is still Refuse, the default of a new ConvertPlan. Both sides must be filled in
  // before this call, since one of the reasons names plan.from.
  plan.words = RefusalWords(verdict, decided, plan);
  return plan;
}

}  // namespace korvane::cli
