#include "vrk/program.h"

#include "core/cli/arguments.h"
#include "core/cli/mode_selection.h"
#include "core/cli/usage_screen.h"
#include "platform/file_services.h"
#include "vrk/console.h"
#include "vrk/conversion_run.h"
#include "vrk/detection_run.h"

namespace vrk {

void RunProgram(int argc, char** argv, const RunTuning& tuning) {
  platform::StartProcess();
  Console console(platform::StandardOutput());
  const Arguments arguments(argc, argv);
  switch (SelectMode(arguments.Count(), arguments.At(1))) {
    case Mode::UsageScreen:
      for (const std::string& line : UsageScreen()) {
        console.Line(line);
      }
      break;
    case Mode::Detection:
      RunDetection(arguments, console, tuning);
      break;
    case Mode::Conversion:
      RunConversion(arguments, console);
      break;
  }
  FinishRun(console);
}

}  // namespace vrk
