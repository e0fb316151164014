/*
 * Puts stdout and stderr in binary mode so that line ends stay as written, and detects consoles
 * through GetConsoleMode, which fails for files and pipes.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "standard_streams.h"

namespace korvane::platform {

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool IsTerminal(File file) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(file.native), &mode) != 0;  // NOLINT
}

}  // namespace korvane::platform
