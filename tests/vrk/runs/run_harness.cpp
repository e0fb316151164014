/*
 * Turns the given strings into a C-style argument vector, runs the program body on it and gathers
 * the exit status and both captured output texts.
 */
#include "run_harness.h"
#include "core_words.h"

#include "fake_file_services.h"
#include "program.h"

namespace vrk::fake {

RunOutcome RunProgram(const std::vector<std::string>& arguments, const RunTuning& tuning) {
  std::vector<std::string> storage = {"vrk"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(storage.size());
  for (std::string& argument : storage) {
    // Points into storage, which must not change size after this.
    argv.push_back(argument.data());
  }
  RunOutcome outcome;
  try {
    RunProgram(static_cast<int>(argv.size()), argv.data(), tuning);
  } catch (const ProcessExit& exit) {
    // Without a ProcessExit the status stays -1.
    outcome.status = exit.status;
  }
  outcome.out = System().standardOutput;
  outcome.err = System().standardError;
  return outcome;
}

}  // namespace vrk::fake
