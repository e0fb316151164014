/*
 * Picks the function for the chosen command and prints the charset list, gathered into one text
 * before it is written.
 */
#include "commands.h"

#include <string>

#include "charset_names.h"
#include "console_output.h"
#include "outcome.h"
#include "printer.h"

namespace korvane::cli {

int RunCharsets(const Options& options) {
  const std::unique_ptr<Printer> printer = MakePrinter(options);
  std::string text;
  for (const CharsetRecord& record : CharsetRecords()) {
    text += printer->Print(record);
  }
  WriteOutput(text);
  // The write's result may be dropped above: the stream keeps its error flag, which FinishOutput
  // finds.
  return FinishOutput() ? kStatusDone : kStatusError;
}

int RunCommand(const Options& options) {
  switch (options.command) {
    case Command::Detect:
      return RunDetect(options);
    case Command::Convert:
      return RunConvert(options);
    case Command::Charsets:
      return RunCharsets(options);
  }
  return kUsageError;
}

}  // namespace korvane::cli
