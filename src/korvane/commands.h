// The three commands of korvane; each returns the exit status.
#pragma once

#include "options.h"

namespace korvane::cli {

int RunDetect(const Options& options);
int RunConvert(const Options& options);
int RunCharsets(const Options& options);

// Runs the command the options name.
int RunCommand(const Options& options);

}  // namespace korvane::cli
