/*
 * Starts the process services, runs the one selected mode and ends through FinishRun, which a mode
 * reaches only by returning. StartProcess comes before the console is given standard output and
 * before the arguments are wrapped.
 */
#include "program.h"
#include "core_words.h"

#include "arguments.h"
#include "console.h"
#include "conversion_run.h"
#include "detection_run.h"
#include "file_services.h"
#include "mode_selection.h"
#include "usage_screen.h"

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
