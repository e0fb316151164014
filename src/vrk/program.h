// The whole program on its command-line arguments, behind whichever entry point the host uses.
#pragma once

#include "core_words.h"
#include "parallel_reading.h"

namespace vrk {

// argv[1] to argv[argc - 1] are the arguments as bytes. The one normal end of every mode is here;
// Fatal and the I/O stops end the process where they happen.
// Detection splits large files among threads as `tuning` says.
[[noreturn]] void RunProgram(int argc, char** argv, const RunTuning& tuning = {});

}  // namespace vrk
