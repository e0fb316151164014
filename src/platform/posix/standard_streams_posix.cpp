#include <unistd.h>

#include "platform/standard_streams.h"

namespace vrk::platform {

void UseBinaryStandardStreams() {}

bool IsTerminal(File file) {
  return ::isatty(static_cast<int>(file.native)) == 1;
}

}  // namespace vrk::platform
