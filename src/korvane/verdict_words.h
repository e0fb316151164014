// A verdict in words: the name detect prints in its second column and the detail after it.
#pragma once

#include <string>

#include "file_verdict.h"

namespace korvane::cli {

// "ascii", "utf-8", a member code page ("cp775"), "unclear", "no-letters" or "binary".
std::string VerdictName(const InputVerdict& verdict);

// The confidence and the runner-up, or what the verdict rests on, in a few words.
std::string VerdictDetail(const InputVerdict& verdict);

}  // namespace korvane::cli
