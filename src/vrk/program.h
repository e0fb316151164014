// The whole program on its command-line arguments, behind whichever entry point the host uses.
#pragma once

namespace vrk {

// argv[1] to argv[argc - 1] are the arguments as bytes; the run ends the process itself.
[[noreturn]] void RunProgram(int argc, char** argv);

}  // namespace vrk
