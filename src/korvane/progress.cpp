/*
 * Counts finished files and bytes and redraws one line on standard error in place, throttled by a
 * steady clock. The shown_ flag records whether a line is there, so erasing writes nothing when
 * there is none.
 */
#include "progress.h"

#include <string>

#include "console_output.h"

#include "standard_streams.h"

namespace korvane::cli {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(200);

}  // namespace

Progress::Progress()
    : enabled_(korvane::platform::IsTerminal(korvane::platform::StandardError())),
      outputIsTerminal_(korvane::platform::IsTerminal(korvane::platform::StandardOutput())),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void Progress::FileDone(std::uint64_t bytes) {
  ++files_;
  bytes_ += bytes;
  if (!enabled_) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // Both limits must have passed: the first line waits a full second, and later ones come at least
  // 200 ms apart.
  if (now - start_ < kQuietStart || now - last_ < kInterval) {
    return;
  }
  last_ = now;
  // The shift gives whole MiB, so 3,000,000 bytes show as 2.
  WriteMessage("\rkorvane: " + std::to_string(files_) + " files, " + std::to_string(bytes_ >> 20) +
               " MiB\x1b[K");
  shown_ = true;
}

void Progress::Erase() {
  if (shown_) {
    WriteMessage("\r\x1b[K");
    shown_ = false;
  }
}

}  // namespace korvane::cli
