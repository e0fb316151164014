/*
 * Writes through the C streams and turns each failure of standard output into a nonzero error
 * number; FinishOutput is the last step, reporting a loss on standard error.
 */
#include "console_output.h"

#include <cerrno>
#include <cstdio>

#include "replace_file.h"
#include "standard_streams.h"

namespace korvane::cli {
namespace {

int LastError() {
  // A failure that left errno at 0 would otherwise read as success.
  return errno != 0 ? errno : EIO;
}

}  // namespace

int WriteOutput(std::string_view text) {
  errno = 0;
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : LastError();
}

int FlushOutput() {
  errno = 0;
  // The flag check catches an earlier failed write even when this flush succeeds.
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : LastError();
}

void WriteMessage(std::string_view text) {
  // Nothing better can be done when standard error itself fails.
  if (korvane::platform::WriteToConsole(korvane::platform::StandardError(), text)) {
    return;
  }
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
  static_cast<void>(std::fflush(stderr));
}

std::string OutputLostMessage(int error) {
  return "korvane: standard output lost: " + korvane::platform::ErrorText(error) + "\n";
}

bool FinishOutput() {
  const int error = FlushOutput();
  if (error == 0) {
    return true;
  }
  WriteMessage(OutputLostMessage(error));
  return false;
}

}  // namespace korvane::cli
