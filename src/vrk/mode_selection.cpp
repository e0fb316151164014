/*
 * Picks the mode from the argument count and first argument; anything unrecognised, "-q" included,
 * falls through to detection.
 */
#include "mode_selection.h"
#include "core_words.h"

namespace vrk {

Mode SelectMode(int argumentCount, std::string_view firstArgument) {
  if (argumentCount == 0 || firstArgument == "-?" || firstArgument == "/?") {
    return Mode::UsageScreen;
  }
  if (firstArgument == "-c") {
    return Mode::Conversion;
  }
  return Mode::Detection;
}

}  // namespace vrk
