// Quick detection looks at one read of at most this many bytes at the start of an input.
#pragma once

#include <cstddef>

namespace korvane::core {

inline constexpr std::size_t QuickDetectionWindow = 1024;

}  // namespace korvane::core
