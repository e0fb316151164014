#include "commands.h"

#include "charset_names.h"
#include "console_output.h"

namespace korvane::cli {

int RunCharsets() {
  const std::string table = CharsetTable();
  WriteOutput(table);
  return FinishOutput() ? 0 : 1;
}

int RunCommand(const Options& options) {
  switch (options.command) {
    case Command::Detect:
      return RunDetect(options);
    case Command::Convert:
      return RunConvert(options);
    case Command::Charsets:
      return RunCharsets();
  }
  return kUsageError;
}

}  // namespace korvane::cli
