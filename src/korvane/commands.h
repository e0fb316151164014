// The three commands of korvane; each returns the exit status.
#pragma once

#include "korvane/options.h"

namespace korvane {

int RunDetect(const Options& options);
int RunConvert(const Options& options);
int RunCharsets();

// Runs the command the options name.
int RunCommand(const Options& options);

}  // namespace korvane
