#include "json_output.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "charset_names.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

// The 18 letters in the order of the report's letter columns.
constexpr std::array<std::string_view, KORVANE_LETTER_COUNT> kLetters = {
    "Ą", "Č", "Ę", "Ė", "Į", "Š", "Ų", "Ū", "Ž", "ą", "č", "ę", "ė", "į", "š", "ų", "ū", "ž"};

// The letters an entry explains, '.' for those not seen: readable, unlike their codes.
std::string SeenLetters(const korvane_report_row& row) {
  std::string letters;
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    letters += row.seen[i] == '.' ? std::string_view(".") : kLetters[i];
  }
  return letters;
}

}  // namespace

std::string SkippedJson(std::string_view path, std::string_view why) {
  nlohmann::ordered_json object;
  object["path"] = std::string(path);
  object["verdict"] = "skipped";
  object["detail"] = std::string(why);
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string DetectionJson(std::string_view path, const korvane_verdict& verdict) {
  nlohmann::ordered_json object;
  object["path"] = std::string(path);
  object["verdict"] = VerdictName(verdict);
  if (verdict.kind == KORVANE_VERDICT_CODEPAGE) {
    object["charset"] = std::string(CodepageName(verdict.codepage));
  } else if (verdict.kind == KORVANE_VERDICT_UTF8) {
    object["charset"] = "utf-8";
  } else {
    object["charset"] = nullptr;
  }
  object["confidence"] = verdict.confidence;
  if (verdict.runner_up >= 0) {
    object["runner_up"] = std::string(CodepageName(verdict.runner_up));
    object["runner_up_confidence"] = verdict.runner_up_confidence;
  } else {
    object["runner_up"] = nullptr;
    object["runner_up_confidence"] = nullptr;
  }
  object["detail"] = VerdictDetail(verdict);
  object["size"] = verdict.size;
  nlohmann::ordered_json candidates = nlohmann::ordered_json::array();
  const korvane_report& report = verdict.report;
  for (std::size_t i = 0; i < report.row_count && i < 5; ++i) {
    const korvane_report_row& row = report.rows[i];
    candidates.push_back({{"charset", korvane_entry_display_name(row.entry)},
                          {"percent", row.percent},
                          {"unique", row.unique != 0},
                          {"exclusive", row.exclusive != 0},
                          {"letters", SeenLetters(row)}});
  }
  object["candidates"] = std::move(candidates);
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvane::cli
