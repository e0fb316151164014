// The standard streams as the korvane program needs them: bytes in and out unchanged on every
// host, and whether a stream is a terminal (for output that only a person watching wants).
#pragma once

#include "file_services.h"

namespace korvane::platform {

// The C library's standard output and error write text as given, "\n" staying "\n".
void UseBinaryStandardStreams();

bool IsTerminal(File file);

}  // namespace korvane::platform
