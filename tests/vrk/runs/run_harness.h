// Runs the program body in this process over the in-memory file services and
// returns how it ended.
#pragma once

#include <string>
#include <vector>

#include "core_words.h"
#include "parallel_reading.h"

namespace vrk::fake {

struct RunOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The arguments after the program name, as a user would type them.
RunOutcome RunProgram(const std::vector<std::string>& arguments, const RunTuning& tuning = {});

}  // namespace vrk::fake
