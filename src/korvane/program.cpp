#include "korvane/program.h"

#include "korvane/commands.h"
#include "korvane/console_output.h"
#include "korvane/options.h"
#include "platform/replace_file.h"
#include "platform/standard_streams.h"

namespace korvane {

int RunKorvane(int argc, const char* const* argv) {
  vrk::platform::UseBinaryStandardStreams();
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (parsed.exitStatus) {
    return FinishOutput() ? *parsed.exitStatus : 1;
  }
  vrk::platform::InstallReplacementCleanup();
  return RunCommand(parsed.options);
}

}  // namespace korvane
