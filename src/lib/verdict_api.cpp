// The verdict through the C API: one whole buffer, or a stream fed to a detector in pieces.
#include <new>
#include <span>

#include "histogram_view.h"
#include "korvane/korvane.h"
#include "language/language.h"
#include "verdict/verdict.h"
#include "verdict/verdict_counts.h"

static_assert(KORVANE_LANGUAGE_COUNT == korvane::core::LanguageCount &&
              KORVANE_LITHUANIAN == korvane::core::Lithuanian &&
              KORVANE_ENGLISH == korvane::core::English);

struct korvane_detector {
  korvane::core::VerdictCounts counts;
  bool finished = false;
};

namespace {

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
  }
  return KORVANE_VERDICT_UNCLEAR;
}

void Fill(const korvane::core::VerdictCounts& counts, korvane_verdict& verdict) {
  const korvane::core::Verdict decided = korvane::core::DecideVerdict(counts);
  verdict = korvane_verdict{};
  verdict.kind = PublicKind(decided.kind);
  verdict.codepage = decided.page;
  verdict.confidence = decided.confidence;
  verdict.runner_up = decided.runnerUp;
  verdict.runner_up_confidence = decided.runnerUpConfidence;
  verdict.rival = decided.rival;
  verdict.language = decided.language;
  verdict.letters = decided.letters;
  verdict.size = counts.size;
  korvane::lib::FillReport(korvane::core::HistogramOf(counts), verdict.report);
}

std::span<const std::uint8_t> Bytes(const void* data, size_t size) {
  if (data == nullptr || size == 0) {
    return {};
  }
  return {static_cast<const std::uint8_t*>(data), size};
}

}  // namespace

extern "C" {

const char* korvane_language_name(int language) {
  if (language < 0 || language >= KORVANE_LANGUAGE_COUNT) {
    return nullptr;
  }
  // The names are literals in a constant table, so each view ends with a NUL.
  return korvane::core::LanguageTables[static_cast<std::size_t>(language)].name.data();
}

const char* korvane_verdict_kind_name(korvane_verdict_kind kind) {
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
  }
  return "unknown";
}

korvane_status korvane_detect(const void* data, size_t size, korvane_verdict* verdict) {
  if (verdict == nullptr || (data == nullptr && size > 0)) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  korvane::core::VerdictCounts counts;
  korvane::core::FeedVerdict(counts, Bytes(data, size));
  korvane::core::FinishVerdictCounts(counts);
  Fill(counts, *verdict);
  return KORVANE_OK;
}

korvane_detector* korvane_detector_create(void) {
  return new (std::nothrow) korvane_detector;
}

void korvane_detector_free(korvane_detector* detector) {
  delete detector;
}

void korvane_detector_reset(korvane_detector* detector) {
  if (detector != nullptr) {
    detector->counts = korvane::core::VerdictCounts{};
    detector->finished = false;
  }
}

void korvane_detector_feed(korvane_detector* detector, const void* data, size_t size) {
  if (detector != nullptr && !detector->finished) {
    korvane::core::FeedVerdict(detector->counts, Bytes(data, size));
  }
}

korvane_status korvane_detector_finish(korvane_detector* detector, korvane_verdict* verdict) {
  if (detector == nullptr || verdict == nullptr) {
    return KORVANE_ERROR_INVALID_ARGUMENT;
  }
  if (!detector->finished) {
    korvane::core::FinishVerdictCounts(detector->counts);
    detector->finished = true;
  }
  Fill(detector->counts, *verdict);
  return KORVANE_OK;
}
}
