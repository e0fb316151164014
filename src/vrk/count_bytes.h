// Counting the bytes of one input, a named file or standard input, whole or its first block.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console.h"
#include "core_words.h"
#include "detect/byte_histogram.h"
#include "parallel_reading.h"

namespace vrk {

// Refills the histogram from the named file, or from standard input when there is no name; the
// rest of a large regular file is read by several threads. An input that does not open stops the
// process with "File not found: ".
void CountBytes(Console& console, std::optional<std::string_view> name, ByteHistogram& histogram,
                bool wholeFile, std::span<unsigned char> buffer, const ThreadedReading& threads);

}  // namespace vrk
