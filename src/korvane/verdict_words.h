// A verdict in words: the name detect prints in its second column and the detail after it.
#pragma once

#include <string>

#include "korvane/korvane.h"

namespace korvane::cli {

// "ascii", "utf-8", a member code page ("cp775"), "unclear", "no-letters" or "binary".
std::string VerdictName(const korvane_verdict& verdict);

// The confidence and the runner-up, or what the verdict rests on, in a few words.
std::string VerdictDetail(const korvane_verdict& verdict);

}  // namespace korvane::cli
