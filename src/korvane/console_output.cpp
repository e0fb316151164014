#include "console_output.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "replace_file.h"

namespace korvane::cli {

void WriteOutput(std::string_view text) {
  // A short write sets the stream's error mark, which FinishOutput reads.
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stdout));
}

void FlushOutput() {
  static_cast<void>(std::fflush(stdout));
}

void WriteMessage(std::string_view text) {
  // Nothing better can be done when standard error itself fails.
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
  static_cast<void>(std::fflush(stderr));
}

bool FinishOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
    return true;
  }
  const int error = errno != 0 ? errno : EIO;
  WriteMessage("korvane: standard output: " + korvane::platform::ErrorText(error) + "\n");
  return false;
}

}  // namespace korvane::cli
