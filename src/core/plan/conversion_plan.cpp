#include "plan/conversion_plan.h"

#include "codepage/code_pages.h"
#include "codepage/common_member.h"

namespace korvane::core {
namespace {

int EntryOfPage(int page) {
  if (page < 0 || static_cast<std::size_t>(page) >= CodePageCount) {
    return -1;
  }
  const CharsetId entry = CodePages[static_cast<std::size_t>(page)].entry;
  return entry == NoEntry ? -1 : static_cast<int>(entry);
}

int CommonMemberOf(int entry) {
  return entry >= 0 && static_cast<std::size_t>(entry) < CharsetCount
             ? CommonMembers[static_cast<std::size_t>(entry)]
             : NoMember;
}

// The page an entry stands for: the verdict's, when it is a member of the entry.
int MemberOf(int entry, const PlanVerdict& verdict) {
  if (verdict.kind == VerdictKind::CodePage && EntryOfPage(verdict.page) == entry) {
    return verdict.page;
  }
  return CommonMemberOf(entry);
}

// An entry as the target keeps a source that is one of its members.
int TargetOf(const CharsetSide& target, int source) {
  switch (target.kind) {
    case SideKind::Page:
      return target.value;
    case SideKind::Entry:
      return source != Utf8Side && EntryOfPage(source) == target.value
                 ? source
                 : CommonMemberOf(target.value);
    case SideKind::ByVerdict:
    case SideKind::Utf8:
      break;
  }
  return Utf8Side;
}

ConversionPlan Finished(ConversionPlan plan, const PlanVerdict& verdict) {
  plan.dropMark = (plan.action == PlanAction::Convert || plan.action == PlanAction::Repair) &&
                  plan.source == Utf8Side && plan.target != Utf8Side;
  // UTF-8 written under a declaration of the old page would be misread by every browser and
  // parser: the declaration changes with the bytes, or the file is left.
  if (plan.target == Utf8Side && verdict.declaresOther) {
    if (verdict.declarationBlocked) {
      plan.action = PlanAction::Refuse;
      plan.reason = PlanReason::Declaration;
    } else {
      plan.rewriteDeclaration = true;
    }
  }
  return plan;
}

}  // namespace

ConversionPlan PlanConversion(const PlanVerdict& verdict, const PlanRequest& request) {
  ConversionPlan plan;
  const bool named = request.source.kind != SideKind::ByVerdict;
  // Binary input is never converted, named charset or not, whole or a stream's start. A source
  // named for a stream is taken whatever its start looked like.
  const VerdictKind kind = verdict.kind == VerdictKind::Binary ? VerdictKind::Binary
                           : named && request.prefix           ? VerdictKind::CodePage
                                                               : verdict.kind;
  if (kind == VerdictKind::Binary) {
    plan.reason = PlanReason::Binary;
    return plan;
  }
  if (kind == VerdictKind::Ascii) {
    plan.action = PlanAction::Nothing;
    plan.reason = PlanReason::Ascii;
    plan.source = plan.target = TargetOf(request.target, Utf8Side);
    plan.asciiOnly = true;
    return plan;
  }
  switch (request.source.kind) {
    case SideKind::ByVerdict:
      if (request.repair && !request.prefix && verdict.kind == VerdictKind::Mojibake) {
        plan.action = PlanAction::Repair;
        plan.reason = PlanReason::None;
        plan.source = Utf8Side;
        plan.target = TargetOf(request.target, Utf8Side);
        return Finished(plan, verdict);
      }
      // Only a page or UTF-8 is a source; every other verdict asks for one.
      if (verdict.kind != VerdictKind::CodePage && verdict.kind != VerdictKind::Utf8) {
        return plan;
      }
      plan.source = verdict.kind == VerdictKind::Utf8 ? Utf8Side : verdict.page;
      break;
    case SideKind::Utf8:
      plan.source = Utf8Side;
      break;
    case SideKind::Page:
      plan.source = request.source.value;
      break;
    case SideKind::Entry:
      plan.source = MemberOf(request.source.value, verdict);
      plan.sourceEntry = request.source.value;
      break;
  }
  plan.target = TargetOf(request.target, plan.source);
  if (verdict.kind == VerdictKind::Utf8 && plan.source != Utf8Side) {
    // Reading UTF-8 as a code page would encode it twice: it stays, and is in the target only
    // when that is UTF-8.
    if (plan.target == Utf8Side) {
      plan.action = PlanAction::Nothing;
      plan.reason = PlanReason::Same;
      plan.source = Utf8Side;
    } else {
      plan.reason = PlanReason::Utf8;
    }
    return plan;
  }
  // Every input with a byte above 0x7F that is valid UTF-8 has a UTF-8 or mojibake verdict, so
  // any other, on the whole input, says UTF-8 named as its source is wrong: it would pass as it is.
  if (plan.source == Utf8Side && plan.target == Utf8Side && !request.prefix &&
      verdict.kind != VerdictKind::Utf8 && verdict.kind != VerdictKind::Mojibake) {
    plan.reason = PlanReason::NotUtf8;
    return plan;
  }
  if (plan.source == plan.target) {
    plan.action = PlanAction::Nothing;
    plan.reason = PlanReason::Same;
    // A stream's start in ASCII stays ASCII when a page named keeps it.
    plan.asciiOnly = verdict.kind == VerdictKind::Ascii;
    return plan;
  }
  plan.action = PlanAction::Convert;
  plan.reason = PlanReason::None;
  return Finished(plan, verdict);
}

}  // namespace korvane::core
