// Detection mode: a name line and a charset report for each file argument.
#pragma once

#include "arguments.h"
#include "console.h"
#include "core_words.h"
#include "parallel_reading.h"

namespace vrk {

// Returns after the last file argument; an input that cannot be read stops the process.
void RunDetection(const Arguments& arguments, Console& console, const RunTuning& tuning);

}  // namespace vrk
