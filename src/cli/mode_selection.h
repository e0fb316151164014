// Which of the three modes the first argument selects; every first argument selects one.
#pragma once

#include <string_view>

namespace vrk {

enum class Mode { UsageScreen, Detection, Conversion };

Mode SelectMode(std::string_view firstArgument);

}  // namespace vrk
