#include "vrk/count_bytes.h"

#include <string>

#include "core/detect/quick_window.h"
#include "vrk/checked_io.h"

namespace vrk {

void CountBytes(Console& console, std::optional<std::string_view> name, ByteHistogram& histogram,
                bool wholeFile, std::span<unsigned char> buffer) {
  ClearHistogram(histogram);
  NamedFile input{platform::StandardInput(), StandardInputLabel};
  if (name) {
    const auto opened = platform::OpenFile(*name);
    if (!opened) {
      Fatal(console, "File not found: " + std::string(*name));
    }
    input = {*opened, *name};
  }
  // Quick mode looks at one read of one block, however many bytes it returned.
  const std::span<unsigned char> window = wholeFile ? buffer : buffer.first(QuickDetectionWindow);
  for (;;) {
    const std::size_t n = ReadOrStop(console, input, window);
    if (n == 0) {
      break;
    }
    AddBytes(histogram, window.first(n));
    if (!wholeFile) {
      break;
    }
  }
  CloseOrStop(console, input);
}

}  // namespace vrk
