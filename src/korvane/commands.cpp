#include "korvane/commands.h"

#include <cstdio>

#include "korvane/charset_names.h"

namespace korvane {

int RunCharsets() {
  const std::string table = CharsetTable();
  std::fwrite(table.data(), 1, table.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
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

}  // namespace korvane
