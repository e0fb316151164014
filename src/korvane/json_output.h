// The JSON of korvane's records: paths that survive any bytes, and the fields of a verdict.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "file_verdict.h"
#include "records.h"

namespace korvane::cli {

// {"text": NAME} when the name is valid UTF-8, else {"bytes": BASE64 of the name}, so every name
// can be found again.
nlohmann::ordered_json PathJson(std::string_view path);

// "verdict", "charset" (member code page, utf-8 or null), "confidence" (0-100), "runner_up",
// "runner_up_confidence", "detail", "size", "candidates": [{"charset" (entry name), "percent",
// "unique", "exclusive", "letters": the letters seen, "." for the others}].
nlohmann::ordered_json VerdictJson(const InputVerdict& verdict);

// "action" (converted, unchanged, left), "dry_run", "verdict", "from", "to" (null when empty),
// "message" (the words of the plain line), "backup" (a path object or null), "substitutions",
// "repaired" (the chain undone, or null), "differ" (an unclear verdict's pages, each with the
// first word its reading differs in, or null).
nlohmann::ordered_json ConvertJson(const ConvertFacts& facts, std::string_view words);

// One object on one line, without its end.
std::string JsonLine(const nlohmann::ordered_json& object);

bool IsValidUtf8(std::string_view text);

}  // namespace korvane::cli
