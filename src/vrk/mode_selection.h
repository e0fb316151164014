// Which of the three modes the command line selects. No arguments at all show the usage screen;
// an empty first argument is a file name like any other, so `vrk "$name"` never passes silently.
#pragma once

#include "core_words.h"

#include <string_view>

namespace vrk {

enum class Mode { UsageScreen, Detection, Conversion };

Mode SelectMode(int argumentCount, std::string_view firstArgument);

}  // namespace vrk
