// What to do with an input, given its verdict and the charsets asked for: read it as which page,
// write which, repair it, leave it (nothing to change) or refuse it, and why. The programs, the
// page and the Python module follow this one policy through the library.
#pragma once

#include <cstdint>

#include "verdict/verdict.h"

namespace korvane::core {

// UTF-8 on either side of a plan.
inline constexpr int Utf8Side = -1;

// A charset as asked for: by the verdict (a source only), UTF-8, a code page, or a registry
// entry, whose member the verdict (or else the entry's common member) tells.
enum class SideKind : std::uint8_t { ByVerdict, Utf8, Page, Entry };

struct CharsetSide {
  SideKind kind = SideKind::ByVerdict;
  int value = -1;  // the page or the entry
};

enum class PlanAction : std::uint8_t { Convert, Repair, Nothing, Refuse };

enum class PlanReason : std::uint8_t {
  None,         // converted or repaired
  Ascii,        // nothing: no byte above 0x7F
  Same,         // nothing: already in the target
  Binary,       // refused: not text
  Undecided,    // refused: the verdict names no source; one must be named
  Utf8,         // refused: already UTF-8, which read as the page named would be encoded twice
  Declaration,  // refused: it declares its charset where the declaration cannot be rewritten
  NotUtf8,      // refused: read as UTF-8 into UTF-8, but the whole input is not valid UTF-8
};

// What a plan needs of the verdict.
struct PlanVerdict {
  VerdictKind kind = VerdictKind::Unclear;
  int page = NoCodePage;  // for CodePage
  // It declares a charset other than UTF-8 (a byte order mark aside), and whether that
  // declaration may be rewritten.
  bool declaresOther = false;
  bool declarationBlocked = false;
};

struct PlanRequest {
  CharsetSide source;
  CharsetSide target{SideKind::Utf8, Utf8Side};
  bool repair = false;  // a mojibake verdict is repaired
  bool prefix = false;  // the verdict saw only the start of the input (a stream)
};

struct ConversionPlan {
  PlanAction action = PlanAction::Refuse;
  PlanReason reason = PlanReason::Undecided;
  int source = Utf8Side;  // the page to read the input as (for a repair, what it gives)
  int target = Utf8Side;
  bool asciiOnly = false;  // nothing to do, and the input is to stay ASCII
  bool dropMark = false;   // a UTF-8 byte order mark at the start means nothing in the target
  int sourceEntry = -1;    // the entry named as the source, whose member source is
  bool rewriteDeclaration = false;  // the output's declaration is to name UTF-8
};

ConversionPlan PlanConversion(const PlanVerdict& verdict, const PlanRequest& request);

}  // namespace korvane::core
