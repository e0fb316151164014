// The JSON of korvane's records: paths that survive any bytes, and the fields of a verdict.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_verdict.h"

namespace korvane::cli {

// {"text": NAME} when the name is valid UTF-8, else {"bytes": BASE64 of the name}, so every name
// can be found again.
nlohmann::ordered_json PathJson(std::string_view path);

// "verdict", "charset" (member code page, utf-8 or null), "confidence" (0-100), "runner_up",
// "runner_up_confidence", "detail", "size", "candidates": [{"charset" (entry name), "percent",
// "unique", "exclusive", "letters": the letters seen, "." for the others}].
nlohmann::ordered_json VerdictJson(const InputVerdict& verdict);

// What convert did with one file, for its JSON object.
enum class ConvertAction { Converted, Unchanged, Left };
struct ConvertFacts;
// What a file counts as in the summary line: "converted", "already utf-8", "ascii", a verdict
// that left it ("unclear", "too short", "binary"), or "not converted".
std::string SummaryKind(const ConvertFacts& facts);
// A verdict's name as detect's summary line counts it: "too short" for "too-short", "too few
// letters" for "too-few-letters".
std::string SummaryKind(std::string_view verdict);

struct ConvertFacts {
  ConvertAction action = ConvertAction::Left;
  std::string verdict;  // the verdict's name; empty when the charset was named, not decided
  std::string from;     // the charsets converted between; empty when nothing was converted
  std::string to;
  std::string backup;  // the backup's name, when one was made (or would be, in a dry run)
  std::uint64_t substitutions = 0;
  bool dryRun = false;
  std::vector<std::string> repaired;  // the chain of readings undone, the original first
  // For an unclear verdict, the first words where its two pages' readings differ: page, word.
  std::vector<std::pair<std::string, std::string>> differ;
};

// "action" (converted, unchanged, left), "dry_run", "verdict", "from", "to" (null when empty),
// "message" (the words of the plain line), "backup" (a path object or null), "substitutions",
// "repaired" (the chain undone, or null), "differ" (an unclear verdict's pages, each with the
// first word its reading differs in, or null).
nlohmann::ordered_json ConvertJson(const ConvertFacts& facts, std::string_view words);

// One object on one line, without its end.
std::string JsonLine(const nlohmann::ordered_json& object);

bool IsValidUtf8(std::string_view text);

}  // namespace korvane::cli
