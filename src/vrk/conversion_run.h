// Conversion mode: the charset pair and backup option from the command line, then each file
// argument converted in place, through a backup, or as a standard-input filter.
#pragma once

#include "arguments.h"
#include "console.h"
#include "core_words.h"

namespace vrk {

// Returns after the last file argument; a fatal condition or I/O failure stops the process.
void RunConversion(const Arguments& arguments, Console& console);

}  // namespace vrk
