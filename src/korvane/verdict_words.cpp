#include "verdict_words.h"

#include "charset_names.h"

namespace korvane::cli {
namespace {

std::string Percent(unsigned value) {
  return std::to_string(value) + "%";
}

// "cp775 or cp774": the readings an unclear verdict could not choose between.
std::string Competing(const korvane_verdict& verdict) {
  std::string text(CodepageName(verdict.runner_up));
  if (verdict.rival >= 0 && verdict.rival != verdict.runner_up) {
    text += " or " + std::string(CodepageName(verdict.rival));
  }
  return text;
}

}  // namespace

std::string VerdictName(const korvane_verdict& verdict) {
  if (verdict.kind == KORVANE_VERDICT_CODEPAGE) {
    return std::string(CodepageName(verdict.codepage));
  }
  return korvane_verdict_kind_name(verdict.kind);
}

std::string VerdictDetail(const korvane_verdict& verdict) {
  switch (verdict.kind) {
    case KORVANE_VERDICT_ASCII:
      return "no byte above 0x7F";
    case KORVANE_VERDICT_UTF8:
      return "valid UTF-8 with multi-byte characters";
    case KORVANE_VERDICT_CODEPAGE: {
      std::string text = "confidence " + Percent(verdict.confidence);
      if (verdict.language > KORVANE_LITHUANIAN) {
        text = std::string(korvane_language_name(verdict.language)) + " text, " + text;
      }
      if (verdict.runner_up >= 0) {
        text += ", runner-up " + std::string(CodepageName(verdict.runner_up)) + " at " +
                Percent(verdict.runner_up_confidence);
      } else {
        text += ", no runner-up";
      }
      return text;
    }
    case KORVANE_VERDICT_UNCLEAR: {
      // The pages whose readings compete, and no percentage that would invite picking one.
      std::string text = "readings differ";
      if (verdict.language > KORVANE_LITHUANIAN) {
        text = std::string(korvane_language_name(verdict.language)) + " text, " + text;
      }
      return verdict.runner_up >= 0 ? text + ": " + Competing(verdict) : text;
    }
    case KORVANE_VERDICT_NO_LETTERS:
      return "bytes above 0x7F but no Lithuanian letter code";
    case KORVANE_VERDICT_BINARY:
      return "NUL bytes or other signs of non-text";
    case KORVANE_VERDICT_TOO_SHORT:
      return "too short to tell: " + std::to_string(verdict.letters) +
             (verdict.letters == 1 ? " letter" : " letters") + " above 0x7F, at least 3 needed";
  }
  return "";
}

std::string VerdictAdvice(const korvane_verdict& verdict) {
  const std::string advice = "not converted; name the charset with --from";
  return verdict.kind == KORVANE_VERDICT_TOO_SHORT ? advice + " if you know it" : advice;
}

}  // namespace korvane::cli
