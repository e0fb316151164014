// The verdict on one input read to its end in pieces (constant memory), or on its first bytes.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "file_services.h"
#include "korvane/korvane.hpp"

namespace korvane::cli {

inline constexpr std::size_t kPieceSize = std::size_t{1} << 16;

// The library's verdict with the classic report of the same bytes.
struct InputVerdict : korvane::Verdict {
  korvane::Report report;
};

// A new detector, or nullptr when memory is short.
korvane_detector* CreateDetector();

// Reads up to buffer.size() bytes, fewer only at the end of the input. The count, or the error.
korvane::platform::ReadResult ReadFull(korvane::platform::File file,
                                       std::span<unsigned char> buffer);

// The verdict on bytes that are the start of a longer input when cut is set.
InputVerdict VerdictOfStart(std::span<const unsigned char> bytes, bool cut);

// Fills the verdict, on the whole input or (quick) on the library's quick window; 0, or the
// error number of a failed read.
int VerdictOfInput(korvane::platform::File file, bool quick, korvane_detector* detector,
                   std::vector<unsigned char>& buffer, InputVerdict& verdict);

}  // namespace korvane::cli
