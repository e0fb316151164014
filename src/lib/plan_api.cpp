// The conversion plan through the C API: the names looked up as the programs take them, the
// verdict as the core's, and the plan the core decides.
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "codepage/code_pages.h"
#include "document/declaration.h"
#include "korvane/korvane.h"
#include "plan/conversion_plan.h"
#include "plan/first_difference.h"
#include "sized_struct.h"

// Turns a caller's verdict, two charset names and flags into a request for the core, and copies
// the core's plan back into the caller's struct. korvane_plan_for validates its arguments,
// resolves the names through SideOf and CoreKind's view of the verdict, then maps the answer with
// PublicAction and PublicReason. The two other entry points check raw buffers and pass them to the
// core as spans. No state is kept between calls. The assert is needed because the plan's source
// and target numbers go out without translation, so both sides must use one number for UTF-8.
static_assert(korvane::core::Utf8Side == KORVANE_UTF8);

namespace {

using korvane::core::CharsetSide;
using korvane::core::SideKind;

// The smallest verdict accepted ends right after chain. Later fields may lie outside an older
// caller's struct and need their own size check before they are read.
constexpr std::size_t FirstVerdictSize =
    offsetof(korvane_verdict, chain) + sizeof(korvane_verdict::chain);
// Ends before rewrite_declaration, so a caller whose plan lacks that field still passes.
constexpr std::size_t FirstPlanSize = offsetof(korvane_plan, rewrite_declaration);
// The declaration fields are read only from a verdict that reaches the end of declared_block; a
// shorter one is planned as if it declared nothing.
constexpr std::size_t DeclaredVerdictSize =
    offsetof(korvane_verdict, declared_block) + sizeof(korvane_verdict::declared_block);

// The length is compared first because std::equal gets no end for the literal and would read past
// it on a longer name. Only A to Z are folded, independent of the locale: "AUTO" matches, "auto "
// with a trailing space does not.
bool IsAuto(std::string_view name) {
  return name.size() == 4 && std::equal(name.begin(), name.end(), "auto", [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// A code page (or UTF-8) first, then an entry, as `korvane` looks up --from and --to.
std::optional<CharsetSide> SideOf(std::string_view name) {
  int found = 0;
  // A name that both lookups know resolves to the code page, since the entry is tried only when
  // this call does not succeed.
  if (korvane_codepage_find(name.data(), name.size(), KORVANE_FIND_UTF8, &found) == KORVANE_OK) {
    return found == KORVANE_UTF8 ? CharsetSide{SideKind::Utf8, KORVANE_UTF8}
                                 : CharsetSide{SideKind::Page, found};
  }
  if (korvane_entry_find(name.data(), name.size(), 0, &found) == KORVANE_OK) {
    return CharsetSide{SideKind::Entry, found};
  }
  return std::nullopt;
}

// Takes an int so that numbers outside the public enum can be handled. The default covers both
// KORVANE_VERDICT_UNCLEAR and kinds unknown here, so an unknown kind is planned as an unclear one.
korvane::core::VerdictKind CoreKind(int kind) {
  using korvane::core::VerdictKind;
  switch (kind) {
    case KORVANE_VERDICT_ASCII:
      return VerdictKind::Ascii;
    case KORVANE_VERDICT_UTF8:
      return VerdictKind::Utf8;
    case KORVANE_VERDICT_CODEPAGE:
      return VerdictKind::CodePage;
    case KORVANE_VERDICT_NO_LETTERS:
      return VerdictKind::NoLetters;
    case KORVANE_VERDICT_BINARY:
      return VerdictKind::Binary;
    case KORVANE_VERDICT_TOO_SHORT:
      return VerdictKind::TooShort;
    case KORVANE_VERDICT_TOO_FEW_LETTERS:
      return VerdictKind::TooFewLetters;
    case KORVANE_VERDICT_MOJIBAKE:
      return VerdictKind::Mojibake;
    default:
      return VerdictKind::Unclear;
  }
}

// Accepts 0 to CodePageCount - 1. Run it before a caller's number is cast to CodePageId.
bool IsPage(int page) {
  return page >= 0 && static_cast<std::size_t>(page) < korvane::core::CodePageCount;
}

// Refuse leaves the switch and shares the last return with values outside the enum, so an action
// without a case comes out as a refusal and not as a conversion.
korvane_plan_action PublicAction(korvane::core::PlanAction action) {
  switch (action) {
    case korvane::core::PlanAction::Convert:
      return KORVANE_PLAN_CONVERT;
    case korvane::core::PlanAction::Repair:
      return KORVANE_PLAN_REPAIR;
    case korvane::core::PlanAction::Nothing:
      return KORVANE_PLAN_NOTHING;
    case korvane::core::PlanAction::Refuse:
      break;
  }
  return KORVANE_PLAN_REFUSE;
}

// Works like PublicAction, with Undecided as the shared fallback.
korvane_plan_reason PublicReason(korvane::core::PlanReason reason) {
  switch (reason) {
    case korvane::core::PlanReason::None:
      return KORVANE_PLAN_REASON_NONE;
    case korvane::core::PlanReason::Ascii:
      return KORVANE_PLAN_REASON_ASCII;
    case korvane::core::PlanReason::Same:
      return KORVANE_PLAN_REASON_SAME;
    case korvane::core::PlanReason::Binary:
      return KORVANE_PLAN_REASON_BINARY;
    case korvane::core::PlanReason::Utf8:
      return KORVANE_PLAN_REASON_UTF8;
    case korvane::core::PlanReason::NotUtf8:
      return KORVANE_PLAN_REASON_NOT_UTF8;
    case korvane::core::PlanReason::Declaration:
      return KORVANE_PLAN_REASON_DECLARATION;
    case korvane::core::PlanReason::Undecided:
      break;
  }
  return KORVANE_PLAN_REASON_UNDECIDED;
}

}  // namespace

extern "C" {

korvane_status korvane_plan_for(const korvane_verdict* verdict, const char* source,
                                const char* target, unsigned flags, korvane_plan* plan) {
  // The size checks come first, so chain_length is read only from a verdict large enough to hold
  // it. Its limit here is what bounds the chain copy further down. Unknown flag bits are an error,
  // not ignored.
  if (!korvane::lib::Fits(verdict, FirstVerdictSize) || !korvane::lib::Fits(plan, FirstPlanSize) ||
      (flags & ~(KORVANE_PLAN_WITH_REPAIR | KORVANE_PLAN_PREFIX)) != 0 ||
      verdict->chain_length > KORVANE_VERDICT_MAX_CHAIN) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  korvane::core::PlanRequest request;
  // A null source and "auto" both leave request.source at its default.
  if (source != nullptr && !IsAuto(source)) {
    const std::optional<CharsetSide> side = SideOf(source);
    if (!side) {
      return KORVANE_ERROR_UNKNOWN_CHARSET;
    }
    request.source = *side;
  }
  // Only null selects the default target; "auto" has no special meaning here and is looked up like
  // any other name.
  if (target != nullptr) {
    const std::optional<CharsetSide> side = SideOf(target);
    if (!side) {
      return KORVANE_ERROR_UNKNOWN_CHARSET;
    }
    request.target = *side;
  }
  request.repair = (flags & KORVANE_PLAN_WITH_REPAIR) != 0;
  request.prefix = (flags & KORVANE_PLAN_PREFIX) != 0;
  korvane::core::PlanVerdict read;
  // A kind from a later library is a value this one's enum may not hold: read as the int it is.
  int kind = 0;
  // The memcpy below takes sizeof kind bytes from the enum, so the two sizes must agree.
  static_assert(sizeof kind == sizeof verdict->kind);
  std::memcpy(&kind, &verdict->kind, sizeof kind);
  read.kind = CoreKind(kind);
  // The page is checked for this kind alone; with other kinds codepage is passed on as it stands.
  if (read.kind == korvane::core::VerdictKind::CodePage && !IsPage(verdict->codepage)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  read.page = verdict->codepage;
  // A verdict from a caller built before declarations were read says nothing of one.
  if (verdict->struct_size >= DeclaredVerdictSize) {
    // A byte order mark never counts as declaring another charset, nor does a declaration that
    // names UTF-8.
    read.declaresOther = verdict->declared_source != KORVANE_DECLARED_NOWHERE &&
                         verdict->declared_source != KORVANE_DECLARED_BY_MARK &&
                         verdict->declared != KORVANE_UTF8;
    read.declarationBlocked = verdict->declared_block != KORVANE_DECLARATION_REWRITABLE;
  }
  const korvane::core::ConversionPlan decided = korvane::core::PlanConversion(read, request);
  korvane_plan filled = KORVANE_PLAN_INIT;
  filled.action = PublicAction(decided.action);
  filled.reason = PublicReason(decided.reason);
  filled.source = decided.source;
  filled.target = decided.target;
  filled.ascii_only = decided.asciiOnly ? 1 : 0;
  filled.drop_mark = decided.dropMark ? 1 : 0;
  filled.source_entry = decided.sourceEntry;
  filled.rewrite_declaration = decided.rewriteDeclaration ? 1 : 0;
  // Only a repair carries the chain; other plans keep the initial values of chain_length and
  // chain.
  if (decided.action == korvane::core::PlanAction::Repair) {
    filled.chain_length = verdict->chain_length;
    std::copy_n(verdict->chain, verdict->chain_length, filled.chain);
  }
  // The first write to the caller's plan, so every error return above leaves it untouched.
  korvane::lib::Deliver(filled, *plan);
  return KORVANE_OK;
}

korvane_status korvane_declaration_rewrite(const void* in, size_t in_size, void* out,
                                           size_t out_capacity, size_t* produced, int* changed) {
  // A null pointer is accepted together with a size of 0, for the input and the output alike.
  if ((in == nullptr && in_size > 0) || (out == nullptr && out_capacity > 0) ||
      produced == nullptr || changed == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  const auto* bytes = static_cast<const unsigned char*>(in);
  const korvane::core::Rewrite rewrite = korvane::core::RewriteDeclarationToUtf8(
      in_size == 0 ? std::span<const unsigned char>() : std::span(bytes, in_size),
      out_capacity == 0 ? std::span<unsigned char>()
                        : std::span(static_cast<unsigned char*>(out), out_capacity));
  *produced = rewrite.size;
  // By now produced is set even though the output did not fit, while changed keeps the caller's
  // value.
  if (!rewrite.written) {
    return KORVANE_OUTPUT_FULL;
  }
  *changed = rewrite.changed ? 1 : 0;
  return KORVANE_OK;
}

korvane_status korvane_readings_differ(const void* data, size_t size, int first, int second,
                                       size_t* start, size_t* end) {
  if ((data == nullptr && size > 0) || start == nullptr || end == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  // A bad page number is an unknown charset here, whereas korvane_plan_for reports a bad page
  // inside a verdict as an invalid argument.
  if (!IsPage(first) || !IsPage(second)) {
    return KORVANE_ERROR_UNKNOWN_CHARSET;
  }
  const korvane::core::ByteRange range = korvane::core::FirstDifference(
      size == 0 ? std::span<const std::uint8_t>()
                : std::span(static_cast<const std::uint8_t*>(data), size),
      static_cast<korvane::core::CodePageId>(first),
      static_cast<korvane::core::CodePageId>(second));
  *start = range.start;
  *end = range.end;
  return KORVANE_OK;
}
}
