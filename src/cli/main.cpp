// The entry point: mode selection and the usage screen; the two working modes run elsewhere.
#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/mode_selection.h"
#include "cli/usage_screen.h"
#include "convert/conversion_run.h"
#include "detect/detection_run.h"
#include "platform/file_services.h"

int main(int argc, char** argv) {
  // Process setup comes before the console is built on standard output.
  vrk::platform::StartProcess();
  vrk::Console console(vrk::platform::StandardOutput());
  const vrk::Arguments arguments(argc, argv);
  // No case ends in a break. Control would run on into the next case if FinishRun or RunDetection
  // came back, so neither may return here.
  switch (vrk::SelectMode(arguments.Count(), arguments.At(1))) {
    case vrk::Mode::UsageScreen:
      for (const std::string& line : vrk::UsageScreen()) {
        console.Line(line);
      }
      vrk::FinishRun(console);
    case vrk::Mode::Detection:
      vrk::RunDetection(arguments, console);
    case vrk::Mode::Conversion:
      vrk::RunConversion(arguments, console);
  }
  return 0;
}
