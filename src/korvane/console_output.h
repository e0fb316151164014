// The program's text on the standard streams: per-file lines on standard output (buffered),
// messages on standard error (at once). A failed write to standard output comes back as its
// error number, so no run ends with status 0 after losing a line.
#pragma once

#include <string>
#include <string_view>

namespace korvane::cli {

// 0, or the error number when the bytes could not all be placed.
int WriteOutput(std::string_view text);
// Sends the output on its way (before a message, so the two streams keep their order); 0, or
// the error number of a write that failed now or before.
int FlushOutput();
void WriteMessage(std::string_view text);
// The message of a run whose standard output is lost: "korvane: standard output lost: WHY".
std::string OutputLostMessage(int error);
// Flushes standard output; on a failure says so on standard error and returns false.
bool FinishOutput();

}  // namespace korvane::cli
