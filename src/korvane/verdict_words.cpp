#include "verdict_words.h"

#include "charset_names.h"

namespace korvane::cli {
namespace {

std::string Percent(unsigned value) {
  return std::to_string(value) + "%";
}

}  // namespace

std::string VerdictName(const InputVerdict& verdict) {
  if (verdict.kind == KORVANE_VERDICT_CODEPAGE) {
    return std::string(CodepageName(verdict.codepage));
  }
  return korvane_verdict_kind_name(verdict.kind);
}

std::string VerdictDetail(const InputVerdict& verdict) {
  switch (verdict.kind) {
    case KORVANE_VERDICT_ASCII:
      return "no byte above 0x7F";
    case KORVANE_VERDICT_UTF8:
      return "valid UTF-8 with multi-byte characters";
    case KORVANE_VERDICT_CODEPAGE: {
      std::string text = "confidence " + Percent(verdict.confidence);
      if (verdict.runner_up >= 0) {
        text += ", runner-up " + std::string(CodepageName(verdict.runner_up)) + " at " +
                Percent(verdict.runner_up_confidence);
      } else {
        text += ", no runner-up";
      }
      return text;
    }
    case KORVANE_VERDICT_UNCLEAR: {
      std::string text = "no clear winner";
      const korvane_report& report = verdict.report;
      for (std::size_t i = 0; i < report.row_count && i < 2; ++i) {
        text += i == 0 ? ": " : ", ";
        text +=
            std::string(EntryName(report.rows[i].entry)) + " " + Percent(report.rows[i].percent);
      }
      if (verdict.runner_up >= 0) {
        text += "; best code page " + std::string(CodepageName(verdict.runner_up)) + " at " +
                Percent(verdict.runner_up_confidence);
      }
      return text;
    }
    case KORVANE_VERDICT_NO_LETTERS:
      return "bytes above 0x7F but no Lithuanian letter code";
    case KORVANE_VERDICT_BINARY:
      return "NUL bytes or other signs of non-text";
  }
  return "";
}

}  // namespace korvane::cli
