// Detection mode: a name line and a charset report for each file argument.
#pragma once

#include "cli/arguments.h"
#include "cli/console.h"

namespace vrk {

[[noreturn]] void RunDetection(const Arguments& arguments, Console& console);

}  // namespace vrk
