// A whole run of korvane, from the arguments as UTF-8 bytes to the exit status; the entry point
// of each host hands its command line on to it.
#pragma once

namespace korvane::cli {

int RunKorvane(int argc, const char* const* argv);

}  // namespace korvane::cli
