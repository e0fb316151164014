/*
 * Compares the first argument exactly, case included: empty, "-?" and "/?" give usage, "-c"
 * conversion, all else detection.
 */
#include "cli/mode_selection.h"

namespace vrk {

Mode SelectMode(std::string_view firstArgument) {
  if (firstArgument.empty() || firstArgument == "-?" || firstArgument == "/?") {
    return Mode::UsageScreen;
  }
  if (firstArgument == "-c") {
    return Mode::Conversion;
  }
  return Mode::Detection;
}

}  // namespace vrk
