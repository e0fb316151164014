#include "console.h"
#include "core_words.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "standard_streams.h"

namespace vrk {
namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view ProgramName = "vrk";

std::span<const unsigned char> AsBytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string RuntimeErrorLine(int error, std::string_view operation, std::string_view name) {
  std::string number = std::to_string(error);
  // Pads to three digits: 5 becomes 005 and 112 stays. The size test matters for 1455, where 3 - 4
  // would wrap round to a huge unsigned count.
  number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
  std::string line = "Runtime error " + number + " at ";
  line += operation;
  line += ' ';
  line += name;
  line += '.';
  line += LineEnd;
  return line;
}

// Writes past the Console, whose own failed flush may have led here.
[[noreturn]] void StopOnConsoleFailure(int error, std::string_view line) {
  (void)platform::WriteAll(platform::StandardError(), AsBytes(line));
  platform::ExitProcess(error);
}

}  // namespace

void Console::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) {
      Flush();
    }
    const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
    std::copy_n(bytes.begin(), n, buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void Console::Line(std::string_view text) {
  Append(text);
  Append(LineEnd);
}

int Console::TryFlush() {
  if (used_ == 0) {
    return 0;
  }
  const std::string_view pending(buffer_.data(), used_);
  // On a Windows console in UTF-16 (names readable at any code page); elsewhere the bytes.
  const std::optional<int> console = platform::WriteToConsole(out_, pending);
  const int error = console ? *console : platform::WriteAll(out_, AsBytes(pending));
  used_ = 0;
  return error;
}

void Console::Flush() {
  if (const int error = TryFlush(); error != 0) {
    StopOnConsoleFailure(error, RuntimeErrorLine(error, "write", StandardOutputLabel));
  }
}

void Fatal(Console& console, std::string_view message) {
  std::string line(ProgramName);
  line += ": ";
  line += message;
  if (console.ErrorsToStandardError()) {
    console.Flush();
    line += LineEnd;
    // Nothing is left to report a failure to; the status says the run failed.
    (void)platform::WriteAll(platform::StandardError(), AsBytes(line));
  } else {
    console.Line(line);
    console.Flush();
  }
  platform::ExitProcess(1);
}

void StopOnIoError(Console& console, int error, std::string_view operation, std::string_view name,
                   platform::File failed) {
  const std::string line = RuntimeErrorLine(error, operation, name);
  // What is buffered is not flushed here, since it would go to the stream that has just failed.
  if (failed.native == console.Out().native) {
    StopOnConsoleFailure(error, line);
  }
  if (console.ErrorsToStandardError()) {
    (void)console.TryFlush();
    StopOnConsoleFailure(error, line);
  }
  // The line itself may be what cannot be written; then standard error is the place left.
  if (console.TryFlush() != 0 || platform::WriteAll(console.Out(), AsBytes(line)) != 0) {
    StopOnConsoleFailure(error, line);
  }
  platform::ExitProcess(error);
}

void FinishRun(Console& console) {
  console.Flush();
  platform::ExitProcess(0);
}

}  // namespace vrk
