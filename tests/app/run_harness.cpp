/*
 * Runs one conversion or detection inside the test process and returns its exit status with the
 * text left in the fake system's two output buffers.
 */
#include "run_harness.h"

#include "core/cli/arguments.h"
#include "fake_file_services.h"
#include "platform/file_services.h"
#include "vrk/console.h"
#include "vrk/conversion_run.h"
#include "vrk/detection_run.h"

namespace vrk::fake {

RunOutcome RunVrk(const std::vector<std::string>& arguments) {
  std::vector<std::string> storage = {"vrk"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  // These pointers lead into storage, so storage must stay unchanged while argv is in use.
  std::vector<char*> argv;
  argv.reserve(storage.size());
  for (std::string& argument : storage) {
    argv.push_back(argument.data());
  }
  const Arguments parsed(static_cast<int>(argv.size()), argv.data());
  Console console(platform::StandardOutput());
  RunOutcome outcome;
  try {
    if (parsed.At(1) == "-c") {
      RunConversion(parsed, console);
    } else {
      RunDetection(parsed, console);
    }
  } catch (const ProcessExit& exit) {
    // Catching the exit here lets the output written before it still be collected below.
    outcome.status = exit.status;
  }
  outcome.out = System().standardOutput;
  outcome.err = System().standardError;
  return outcome;
}

}  // namespace vrk::fake
