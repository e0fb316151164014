// The program's text on the standard streams: per-file lines on standard output (buffered),
// messages on standard error (at once). A failed write to standard output is remembered and
// reported by FinishOutput, so no run ends with status 0 after losing a line.
#pragma once

#include <string_view>

namespace korvane::cli {

void WriteOutput(std::string_view text);
// Sends the output on its way before a message, so the two streams keep their order.
void FlushOutput();
void WriteMessage(std::string_view text);
// Flushes standard output; on a failure says so on standard error and returns false.
bool FinishOutput();

}  // namespace korvane::cli
