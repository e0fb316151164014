/*
 * Runs the whole program from its arguments: it sets up the process, picks a mode and hands the
 * console to it. The cases have no break, so the call that ends each of the first two must not
 * return.
 */
#include "cli/program.h"

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/mode_selection.h"
#include "cli/usage_screen.h"
#include "convert/conversion_run.h"
#include "detect/detection_run.h"
#include "platform/file_services.h"

namespace vrk {

void RunProgram(int argc, char** argv) {
  platform::StartProcess();
  Console console(platform::StandardOutput());
  const Arguments arguments(argc, argv);
  switch (SelectMode(arguments.Count(), arguments.At(1))) {
    case Mode::UsageScreen:
      for (const std::string& line : UsageScreen()) {
        console.Line(line);
      }
      FinishRun(console);
    case Mode::Detection:
      RunDetection(arguments, console);
    case Mode::Conversion:
      RunConversion(arguments, console);
  }
  FinishRun(console);
}

}  // namespace vrk
