#include "program.h"

#include <exception>

#include "commands.h"
#include "console_output.h"
#include "options.h"
#include "outcome.h"
#include "replace_file.h"
#include "report.h"
#include "standard_streams.h"

namespace korvane::cli {

namespace {

int Run(int argc, const char* const* argv) {
  // Before anything is opened: no file the run opens may become one of the standard streams.
  korvane::platform::ReserveStandardStreams();
  korvane::platform::IgnoreBrokenPipe();
  korvane::platform::UseBinaryStandardStreams();
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (const std::optional<Ending>& ending = parsed.ending) {
    WriteOutput(ending->out);
    if (!ending->err.empty()) {
      WriteMessage(ending->err);
    }
    return FinishOutput() ? ending->status : kStatusError;
  }
  korvane::platform::InstallReplacementCleanup();
  return RunCommand(parsed.options);
}

}  // namespace

// A fault a command did not take into its report ends the run here, said as one.
int RunKorvane(int argc, const char* const* argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& fault) {
    try {
      WriteMessage("korvane: " + FaultWords(fault) + "\n");
    } catch (const std::exception&) {
      WriteMessage("korvane: out of memory\n");
    }
    return kStatusError;
  }
}

}  // namespace korvane::cli
