#include "file_verdict.h"

namespace korvane::cli {

korvane::platform::ReadResult ReadFull(korvane::platform::File file,
                                       std::span<unsigned char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const korvane::platform::ReadResult piece =
        korvane::platform::ReadBlock(file, buffer.subspan(filled));
    if (piece.error != 0) {
      return {filled, piece.error};
    }
    if (piece.count == 0) {
      break;
    }
    filled += piece.count;
  }
  return {filled, 0};
}

int VerdictOfInput(korvane::platform::File file, bool quick, korvane_detector* detector,
                   std::vector<unsigned char>& buffer, korvane_verdict& verdict) {
  if (quick) {
    const auto window = ReadFull(file, std::span(buffer.data(), kQuickWindow));
    if (window.error != 0) {
      return window.error;
    }
    korvane_detect(buffer.data(), window.count, &verdict);
    return 0;
  }
  korvane_detector_reset(detector);
  for (;;) {
    const korvane::platform::ReadResult piece = korvane::platform::ReadBlock(file, buffer);
    if (piece.error != 0) {
      return piece.error;
    }
    if (piece.count == 0) {
      break;
    }
    korvane_detector_feed(detector, buffer.data(), piece.count);
  }
  korvane_detector_finish(detector, &verdict);
  return 0;
}

}  // namespace korvane::cli
