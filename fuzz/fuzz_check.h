// What the fuzz targets share: a property check that aborts with a message, so libFuzzer keeps
// the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace korvane_fuzz {

inline void Require(bool holds, const char* property) {
  if (!holds) {
    (void)std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
  }
}

}  // namespace korvane_fuzz
