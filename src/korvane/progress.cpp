/*
 * Counts files and bytes as they finish and, when standard error is a terminal, keeps one line
 * there up to date. FileDone rewrites that line in place from a leading carriage return, and Erase
 * takes it away again. shown_ links the two, so Erase writes nothing while no line stands.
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
      erases_(!enabled_ ||
              korvane::platform::EraseSequenceWorks(korvane::platform::StandardError())),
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
  if (now - start_ < kQuietStart || now - last_ < kInterval) {
    return;
  }
  last_ = now;
  std::string line =
      "\rkorvane: " + std::to_string(files_) + " files, " + std::to_string(bytes_ >> 20) + " MiB";
  if (erases_) {
    line += "\x1b[K";
  } else {
    // The width includes the carriage return. Spaces cover what a longer line left behind: 30
    // after 33 gets three.
    const std::size_t width = line.size();
    line.append(width < width_ ? width_ - width : 0, ' ');
    width_ = width;
  }
  WriteMessage(line);
  shown_ = true;
}

void Progress::Erase() {
  if (shown_) {
    if (erases_) {
      WriteMessage("\r\x1b[K");
    } else {
      // A width_ of 30 means 29 visible characters, so blank holds 31: 29 spaces between two
      // carriage returns.
      std::string blank(width_ + 1, ' ');
      blank.front() = '\r';
      blank.back() = '\r';
      WriteMessage(blank);
    }
    shown_ = false;
  }
}

}  // namespace korvane::cli
