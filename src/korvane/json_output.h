// The --json form of a detection: one JSON object on one line per input.
#pragma once

#include <string>
#include <string_view>

#include "file_verdict.h"

namespace korvane::cli {

// {"path", "verdict", "charset" (member code page or null), "confidence" (0-100), "runner_up",
// "runner_up_confidence", "detail", "size", "candidates": [{"charset" (entry name), "percent",
// "unique", "exclusive", "letters": the letters seen, "." for the others}]}. A path that is not
// UTF-8 gets U+FFFD for its bad bytes.
std::string DetectionJson(std::string_view path, const InputVerdict& verdict);

}  // namespace korvane::cli
