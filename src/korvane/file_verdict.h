// The verdict on one input read to its end in pieces (constant memory), or on its first KiB.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "korvane/korvane.h"
#include "platform/file_services.h"

namespace korvane {

inline constexpr std::size_t kQuickWindow = 1024;
inline constexpr std::size_t kPieceSize = std::size_t{1} << 16;

// Reads up to buffer.size() bytes, fewer only at the end of the input. The count, or the error.
vrk::platform::ReadResult ReadFull(vrk::platform::File file, std::span<unsigned char> buffer);

// Fills the verdict; 0, or the error number of a failed read.
int VerdictOfInput(vrk::platform::File file, bool quick, korvane_detector* detector,
                   std::vector<unsigned char>& buffer, korvane_verdict& verdict);

}  // namespace korvane
