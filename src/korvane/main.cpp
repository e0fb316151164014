// korvane: folders of old Lithuanian files to UTF-8 and back, on the libkorvane C API.
#include "korvane/commands.h"
#include "korvane/console_output.h"
#include "korvane/options.h"
#include "platform/replace_file.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  vrk::platform::UseBinaryStandardStreams();
  const korvane::ParsedCommandLine parsed = korvane::ParseCommandLine(argc, argv);
  if (parsed.exitStatus) {
    return korvane::FinishOutput() ? *parsed.exitStatus : 1;
  }
  vrk::platform::InstallReplacementCleanup();
  return korvane::RunCommand(parsed.options);
}
