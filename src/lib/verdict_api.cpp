// The verdict through the C API: one whole buffer, or a stream fed to a detector in pieces.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "codepage/utf8_rules.h"
#include "detect/quick_window.h"
#include "histogram_view.h"
#include "korvane/korvane.h"
#include "language/language.h"
#include "sized_struct.h"
#include "verdict/document_counts.h"
#include "verdict/verdict.h"
#include "verdict/verdict_counts.h"

// Collects counts from a document's bytes and turns the finished counts into the public verdict.
// korvane_detect does this in one call with counts on the stack, while a detector keeps them
// between calls: create it or place it in caller memory, feed it, finish it, then ask for a report
// if wanted, and reset it before the next document. The finished flag in the counts guards that
// order, refusing a feed once it is set and a report until it is. Both routes end in Fill, which
// lets the core decide and delivers as much as the caller's struct holds.
struct korvane_detector {
  korvane::core::DocumentCounts counts;
};

static_assert(sizeof(korvane::core::DocumentCounts) + 4096 <= KORVANE_DETECT_STACK_BYTES,
              "korvane_detect keeps a detector's counts on the stack: raise the stated bound "
              "or move them off the stack");

namespace {

// The same lower limit as in korvane_plan_for, so a verdict filled at the smallest size accepted
// here can be passed on there.
constexpr std::size_t FirstVerdictSize =
    offsetof(korvane_verdict, chain) + sizeof(korvane_verdict::chain);

// CoreKind in plan_api.cpp maps the other way, and korvane_verdict_kind_name names the values, so
// a new kind needs a case in all three. Without one it comes out as unclear.
korvane_verdict_kind PublicKind(korvane::core::VerdictKind kind) {
  switch (kind) {
    case korvane::core::VerdictKind::Ascii:
      return KORVANE_VERDICT_ASCII;
    case korvane::core::VerdictKind::Utf8:
      return KORVANE_VERDICT_UTF8;
    case korvane::core::VerdictKind::CodePage:
      return KORVANE_VERDICT_CODEPAGE;
    case korvane::core::VerdictKind::Unclear:
      return KORVANE_VERDICT_UNCLEAR;
    case korvane::core::VerdictKind::NoLetters:
      return KORVANE_VERDICT_NO_LETTERS;
    case korvane::core::VerdictKind::Binary:
      return KORVANE_VERDICT_BINARY;
    case korvane::core::VerdictKind::TooShort:
      return KORVANE_VERDICT_TOO_SHORT;
    case korvane::core::VerdictKind::TooFewLetters:
      return KORVANE_VERDICT_TOO_FEW_LETTERS;
    case korvane::core::VerdictKind::Mojibake:
      return KORVANE_VERDICT_MOJIBAKE;
  }
  return KORVANE_VERDICT_UNCLEAR;
}

// korvane_plan_for tests for NOWHERE and BY_MARK by name; any other source returned here can make
// the plan treat the document as declaring another charset.
int PublicSource(korvane::core::DeclarationSource source) {
  using korvane::core::DeclarationSource;
  switch (source) {
    case DeclarationSource::None:
      return KORVANE_DECLARED_NOWHERE;
    case DeclarationSource::ByteOrderMark:
      return KORVANE_DECLARED_BY_MARK;
    case DeclarationSource::MetaCharset:
      return KORVANE_DECLARED_IN_META;
    case DeclarationSource::MetaHttpEquiv:
      return KORVANE_DECLARED_IN_HTTP_EQUIV;
    case DeclarationSource::XmlProlog:
      return KORVANE_DECLARED_IN_XML_PROLOG;
    case DeclarationSource::CssCharset:
      return KORVANE_DECLARED_IN_CSS;
    case DeclarationSource::MailContentType:
      return KORVANE_DECLARED_IN_MAIL;
  }
  return KORVANE_DECLARED_NOWHERE;
}

void FillDeclared(const korvane::core::Verdict& decided, korvane_verdict& filled) {
  using korvane::core::DeclaredCharset;
  const korvane::core::Declaration& declared = decided.document.declaration;
  filled.declared_source = PublicSource(declared.source);
  // A charset that is neither UTF-8 nor a known page gives KORVANE_DECLARED_NONE while
  // declared_source still tells where it was found.
  filled.declared = declared.charset.kind == DeclaredCharset::Kind::Utf8   ? KORVANE_UTF8
                    : declared.charset.kind == DeclaredCharset::Kind::Page ? declared.charset.page
                                                                           : KORVANE_DECLARED_NONE;
  // Without a source the charset kind means nothing, so whatever the line above derived from it is
  // overwritten.
  if (declared.source == korvane::core::DeclarationSource::None) {
    filled.declared = KORVANE_DECLARED_NONE;
  }
  filled.declared_followed = decided.declarationFollowed ? 1 : 0;
  // Everything but the two named blocks becomes rewritable, and korvane_plan_for then sees no
  // obstacle. A new RewriteBlock value therefore needs its own branch.
  filled.declared_block = decided.document.block == korvane::core::RewriteBlock::Conflicting
                              ? KORVANE_DECLARATION_CONFLICTING
                          : decided.document.block == korvane::core::RewriteBlock::Encoded
                              ? KORVANE_DECLARATION_ENCODED
                              : KORVANE_DECLARATION_REWRITABLE;
  static_assert(sizeof(filled.declared_label) == sizeof(decided.declaredLabel));
  // Stops one short of the end: for an array of N characters it copies indexes 0 to N - 2. The
  // last one keeps the zero from Fill's initialisation, so the label ends with a NUL even when it
  // fills the array.
  for (std::size_t i = 0; i + 1 < sizeof(filled.declared_label); ++i) {
    filled.declared_label[i] = decided.declaredLabel[i];
  }
}

// The counts must have gone through FinishDocument, as both callers ensure. The result is built in
// a zeroed local struct, because the caller's may be shorter than this one and must not be written
// field by field.
void Fill(const korvane::core::DocumentCounts& counts, korvane_verdict& verdict) {
  const korvane::core::Verdict decided = korvane::core::DecideDocument(counts);
  korvane_verdict filled{};
  filled.kind = PublicKind(decided.kind);
  filled.codepage = decided.page;
  filled.confidence = decided.confidence;
  filled.runner_up = decided.runnerUp;
  filled.runner_up_confidence = decided.runnerUpConfidence;
  filled.input_size = counts.text.size;
  // The tags are literals in a constant table, so each view ends with a NUL.
  filled.language =
      decided.language >= 0
          ? korvane::core::LanguageTags[static_cast<std::size_t>(decided.language)].data()
          : "";
  filled.rival = decided.rival;
  // The loop below copies the chain without checking its length or translating its page numbers;
  // this assert is what makes both correct.
  static_assert(korvane::core::MaxChain <= KORVANE_VERDICT_MAX_CHAIN &&
                korvane::core::Utf8InChain == KORVANE_UTF8);
  filled.chain_length = decided.chain.length;
  for (std::size_t i = 0; i < decided.chain.length; ++i) {
    filled.chain[i] = decided.chain.pages[i];
  }
  FillDeclared(decided, filled);
  filled.utf8_cut = decided.utf8Cut ? 1 : 0;
  korvane::lib::Deliver(filled, verdict);
}

// Gives an empty span for null or size 0. A null pointer with a size above 0 has to be rejected
// before, or it would pass as empty input.
std::span<const std::uint8_t> Bytes(const void* data, size_t size) {
  if (data == nullptr || size == 0) {
    return {};
  }
  return {static_cast<const std::uint8_t*>(data), size};
}

}  // namespace

extern "C" {

// Takes an int, so a number without a case still gets a string. The strings are literals that the
// caller must not free.
const char* korvane_verdict_kind_name(int kind) {
  switch (kind) {
    case KORVANE_VERDICT_ASCII:
      return "ascii";
    case KORVANE_VERDICT_UTF8:
      return "utf-8";
    case KORVANE_VERDICT_CODEPAGE:
      return "codepage";
    case KORVANE_VERDICT_UNCLEAR:
      return "unclear";
    case KORVANE_VERDICT_NO_LETTERS:
      return "no-letters";
    case KORVANE_VERDICT_BINARY:
      return "binary";
    case KORVANE_VERDICT_TOO_SHORT:
      return "too-short";
    case KORVANE_VERDICT_TOO_FEW_LETTERS:
      return "too-few-letters";
    case KORVANE_VERDICT_MOJIBAKE:
      return "mojibake";
  }
  return "unknown";
}

korvane_status korvane_language_name(const char* tag, const char** name) {
  if (tag == nullptr || name == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  // The tag must match in full, including case. One index selects from both tables, so they must
  // keep the same order, and each name needs a closing NUL because it goes out without its length.
  // On failure name is left alone.
  for (std::size_t language = 0; language < korvane::core::LanguageCount; ++language) {
    if (korvane::core::LanguageTags[language] == tag) {
      *name = korvane::core::LanguageTables[language].name.data();
      return KORVANE_OK;
    }
  }
  return KORVANE_ERROR_UNKNOWN_LANGUAGE;
}

size_t korvane_detect_quick_window(void) {
  return korvane::core::QuickDetectionWindow;
}

korvane_status korvane_detect(const void* data, size_t size, unsigned flags,
                              korvane_verdict* verdict) {
  if (!korvane::lib::Fits(verdict, FirstVerdictSize) || (data == nullptr && size > 0) ||
      (flags & ~KORVANE_DETECT_PREFIX) != 0) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  const std::span<const std::uint8_t> whole = Bytes(data, size);
  // A prefix can end inside a UTF-8 character, and counting the stray bytes would make good UTF-8
  // look broken. Without the flag the end is taken as the real end of the document.
  const std::span<const std::uint8_t> bytes =
      (flags & KORVANE_DETECT_PREFIX) != 0 ? korvane::core::WholeCharacters(whole) : whole;
  korvane::core::DocumentCounts counts;
  korvane::core::FeedDocument(counts, bytes);
  korvane::core::FinishDocument(counts);
  // Take the bytes 61 62 C3 as a prefix: with C3 cut off no high byte remains, so all three are
  // counted. Had a complete UTF-8 character come earlier, the cut would stand.
  if (bytes.size() < whole.size() && !korvane::core::HoldsAnyHighByte(counts)) {
    // Only ASCII before the cut: there is no UTF-8 to spare, and the high bytes cut off are
    // what makes the input no ASCII.
    korvane::core::ResetDocument(counts);
    // Feeds from the start again; without the reset the bytes before the cut would count twice.
    korvane::core::FeedDocument(counts, whole);
    korvane::core::FinishDocument(counts);
  }
  Fill(counts, *verdict);
  return KORVANE_OK;
}

korvane_status korvane_detector_create(korvane_detector** detector) {
  if (detector == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  // The nothrow form turns a failed allocation into a status, as an exception must not cross the C
  // interface.
  auto* created = new (std::nothrow) korvane_detector;
  if (created == nullptr) {
    return KORVANE_ERROR_OUT_OF_MEMORY;
  }
  *detector = created;
  return KORVANE_OK;
}

// Only for detectors from korvane_detector_create. One placed by korvane_detector_init_static lies
// in the caller's memory and must not be deleted. Null is allowed and does nothing.
void korvane_detector_free(korvane_detector* detector) {
  delete detector;
}

korvane_status korvane_detector_reset(korvane_detector* detector) {
  if (detector == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  korvane::core::ResetDocument(detector->counts);
  return KORVANE_OK;
}

korvane_status korvane_detector_feed(korvane_detector* detector, const void* data, size_t size) {
  // A piece of size 0 is accepted, even with a null pointer, and adds no bytes.
  if (detector == nullptr || detector->counts.finished || (data == nullptr && size > 0)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  korvane::core::FeedDocument(detector->counts, Bytes(data, size));
  return KORVANE_OK;
}

korvane_status korvane_detector_finish(korvane_detector* detector, korvane_verdict* verdict) {
  // Checked before the counts are finished, so a call with an unusable verdict struct leaves the
  // detector open for more data or another try.
  if (detector == nullptr || !korvane::lib::Fits(verdict, FirstVerdictSize)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  korvane::core::FinishDocument(detector->counts);
  Fill(detector->counts, *verdict);
  return KORVANE_OK;
}

korvane_status korvane_detector_report(const korvane_detector* detector, korvane_report* report) {
  if (detector == nullptr || !detector->counts.finished) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  // FillReport checks the report's size, so its errors and KORVANE_OUTPUT_FULL pass through to the
  // caller.
  return korvane::lib::FillReport(korvane::core::HistogramOfDocument(detector->counts), report);
}

// The least size korvane_detector_init_static accepts; ask for it at run time, since it follows
// the size of the core's counts.
size_t korvane_detector_memory_size(void) {
  return sizeof(korvane_detector);
}

korvane_status korvane_detector_init_static(void* memory, size_t size,
                                            korvane_detector** detector) {
  // Callers must align to 16 whatever the struct itself needs, and the assert stops the build if
  // it ever needs more. An address of 0x1010 passes, 0x1008 is refused.
  constexpr std::size_t Alignment = 16;
  static_assert(alignof(korvane_detector) <= Alignment);
  // The detector lives inside this block, which stays the caller's and must outlast every use of
  // the detector.
  if (memory == nullptr || detector == nullptr || size < sizeof(korvane_detector) ||
      reinterpret_cast<std::uintptr_t>(memory) % Alignment != 0) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  *detector = ::new (memory) korvane_detector;
  return KORVANE_OK;
}
}
