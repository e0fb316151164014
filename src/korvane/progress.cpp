#include "korvane/progress.h"

#include <cstdio>

#include "platform/standard_streams.h"

namespace korvane {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(200);

}  // namespace

Progress::Progress()
    : enabled_(vrk::platform::IsTerminal(vrk::platform::StandardError())),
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
  std::fprintf(stderr, "\rkorvane: %llu files, %llu MiB\x1b[K",
               static_cast<unsigned long long>(files_),
               static_cast<unsigned long long>(bytes_ >> 20));
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Erase() {
  if (shown_) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }
}

}  // namespace korvane
