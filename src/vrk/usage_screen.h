// The usage screen, with the charset names listed from the registry.
#pragma once

#include "core_words.h"

#include <string>
#include <vector>

namespace vrk {

std::vector<std::string> UsageScreen();

}  // namespace vrk
