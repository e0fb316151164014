#include "json_output.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "charset_names.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

// The letters an entry explains, '.' for those not seen: readable, unlike their codes.
std::string SeenLetters(const korvane_report_row& row) {
  std::string letters;
  const std::array<std::string_view, KORVANE_LETTER_COUNT> names = EntryLetters(row.entry);
  for (std::size_t i = 0; i < names.size(); ++i) {
    letters += row.seen[i] == '.' ? std::string_view(".") : names[i];
  }
  return letters;
}

}  // namespace

std::string DetectionJson(std::string_view path, const InputVerdict& verdict) {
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
  object["size"] = verdict.input_size;
  nlohmann::ordered_json candidates = nlohmann::ordered_json::array();
  const korvane_report& report = verdict.report;
  for (std::size_t i = 0; i < report.row_count; ++i) {
    const korvane_report_row& row = report.rows[i];
    candidates.push_back({{"charset", EntryName(row.entry)},
                          {"percent", row.percent},
                          {"unique", row.unique != 0},
                          {"exclusive", row.exclusive != 0},
                          {"letters", SeenLetters(row)}});
  }
  object["candidates"] = std::move(candidates);
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvane::cli
