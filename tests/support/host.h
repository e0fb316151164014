// The host the binary under test is built for. The suite always runs on Linux; a Windows build
// of vrk runs under Wine, and a few cases hold on one kind of host only.
#pragma once

#include <gtest/gtest.h>

namespace korvane_test {

#ifdef KORVANE_WINDOWS_BINARY
inline constexpr bool kWindowsBinary = true;
#else
inline constexpr bool kWindowsBinary = false;
#endif

// The error number of a standard stream that was closed: ERROR_INVALID_HANDLE or EBADF.
inline constexpr int kClosedStreamError = kWindowsBinary ? 6 : 9;

}  // namespace korvane_test

// Skips the rest of the test, giving the reason, when the binary is built for the other host.
#define ONLY_ON_POSIX_HOST(reason)      \
  if (::korvane_test::kWindowsBinary) { \
    GTEST_SKIP() << (reason);           \
  }
#define ONLY_ON_WINDOWS_HOST(reason)     \
  if (!::korvane_test::kWindowsBinary) { \
    GTEST_SKIP() << (reason);            \
  }
