/*
 * Gets a verdict and a matching report for one open file. VerdictOfInput either fills one window
 * with ReadFull and judges it through VerdictOfStart, or feeds the file block by block to a
 * detector. A read error ends either path before the verdict is written.
 */
#include "file_verdict.h"

#include <algorithm>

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
    // One read may bring less than was asked for, so only a count of 0 is taken as the end.
    if (piece.count == 0) {
      break;
    }
    filled += piece.count;
  }
  return {filled, 0};
}

korvane_detector* CreateDetector() {
  korvane_detector* detector = nullptr;
  return korvane_detector_create(&detector) == KORVANE_OK ? detector : nullptr;
}

InputVerdict VerdictOfStart(std::span<const unsigned char> bytes, bool cut) {
  InputVerdict verdict;
  static_cast<korvane::Verdict&>(verdict) = korvane::Detect(bytes, cut ? KORVANE_DETECT_PREFIX : 0);
  // The report of the bytes the verdict looked at, which a cut leaves out.
  verdict.report = korvane::ReportOf(bytes.first(static_cast<std::size_t>(verdict.input_size)));
  return verdict;
}

int VerdictOfInput(korvane::platform::File file, bool quick, korvane_detector* detector,
                   std::vector<unsigned char>& buffer, InputVerdict& verdict) {
  if (quick) {
    // One byte beyond the window tells whether the input goes on past it.
    const std::size_t window = korvane_detect_quick_window();
    if (buffer.size() <= window) {
      buffer.resize(window + 1);
    }
    const auto read = ReadFull(file, std::span(buffer.data(), window + 1));
    if (read.error != 0) {
      return read.error;
    }
    // A file of exactly window bytes is judged as whole; with one byte more, that byte is left out
    // and cut is set.
    verdict =
        VerdictOfStart(std::span(buffer.data(), std::min(read.count, window)), read.count > window);
    return 0;
  }
  // The reset lets one detector serve many files. The buffer is used at the size it came with,
  // since only the quick path enlarges it.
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
  korvane_detector_report(detector, &verdict.report);
  return 0;
}

}  // namespace korvane::cli
