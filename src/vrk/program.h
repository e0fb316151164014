// The whole program on its command-line arguments, behind whichever entry point the host uses.
#pragma once

namespace vrk {

// argv[1] to argv[argc - 1] are the arguments as bytes. The one normal end of every mode is here;
// Fatal and the I/O stops end the process where they happen.
[[noreturn]] void RunProgram(int argc, char** argv);

}  // namespace vrk
