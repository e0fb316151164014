// The one buffered writer for every console line, and the ways the process ends: Fatal, an I/O
// failure, and the normal finish. Lines end with CR LF on every host.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core_words.h"
#include "file_services.h"
#include "standard_streams.h"

namespace vrk {

// How messages name the standard streams.
inline constexpr std::string_view StandardInputLabel = "standard input";
inline constexpr std::string_view StandardOutputLabel = "standard output";

class Console {
 public:
  explicit Console(platform::File out) : out_(out), unicode_(platform::TakesUnicode(out)) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Line(std::string_view text);
  // Writes what is buffered; a failure to write stops the process.
  void Flush();
  // Writes what is buffered and returns the error number, 0 on success.
  int TryFlush();

  platform::File Out() const { return out_; }
  // Whether the lines go to a console that shows Unicode text (Windows): a line of letter codes
  // in a file's charset is then written as the letters in UTF-8.
  bool Unicode() const { return unicode_; }

  // From now on Fatal and runtime error lines go to standard error, as standard output holds
  // converted data that no message may end up in. Per-file lines stay on the console's stream.
  void SendErrorsToStandardError() { errorsToStandardError_ = true; }
  bool ErrorsToStandardError() const { return errorsToStandardError_; }

 private:
  void Append(std::string_view bytes);

  platform::File out_;
  bool unicode_ = false;
  std::array<char, 8192> buffer_{};
  std::size_t used_ = 0;
  bool errorsToStandardError_ = false;
};

// "vrk: " and the message as a line, then exit status 1.
[[noreturn]] void Fatal(Console& console, std::string_view message);

// "Runtime error NNN at OPERATION NAME." after the lines written so far, then exit status NNN.
// When the failed write is the console's own stream, or errors go to standard error, the line
// goes to standard error.
[[noreturn]] void StopOnIoError(Console& console, int error, std::string_view operation,
                                std::string_view name, platform::File failed);

// Flushes the console and ends the process with status 0.
[[noreturn]] void FinishRun(Console& console);

}  // namespace vrk
