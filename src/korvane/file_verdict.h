// The verdict on one input read to its end in pieces (constant memory), or on its first KiB.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "file_services.h"
#include "korvane/korvane.h"

namespace korvane::cli {

inline constexpr std::size_t kQuickWindow = 1024;
inline constexpr std::size_t kPieceSize = std::size_t{1} << 16;

// Reads up to buffer.size() bytes, fewer only at the end of the input. The count, or the error.
korvane::platform::ReadResult ReadFull(korvane::platform::File file,
                                       std::span<unsigned char> buffer);

// Fills the verdict; 0, or the error number of a failed read.
int VerdictOfInput(korvane::platform::File file, bool quick, korvane_detector* detector,
                   std::vector<unsigned char>& buffer, korvane_verdict& verdict);

}  // namespace korvane::cli
