/*
 * Tests for terminals with isatty; POSIX streams never translate newlines.
 */
#include <unistd.h>

#include "standard_streams.h"

namespace korvane::platform {

void UseBinaryStandardStreams() {}

bool IsTerminal(File file) {
  // A bad descriptor also gives false.
  return ::isatty(static_cast<int>(file.native)) == 1;
}

}  // namespace korvane::platform
