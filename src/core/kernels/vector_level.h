// Which vector instructions the kernels may use, chosen at run time so that one binary runs on
// any x86-64 and takes AVX2 where the processor has it. Other architectures run the portable
// code only.
#pragma once

#include <array>

namespace korvane::core {

enum class VectorLevel { Portable, Ssse3, Avx2 };

inline constexpr std::array<VectorLevel, 3> VectorLevels = {VectorLevel::Portable,
                                                            VectorLevel::Ssse3, VectorLevel::Avx2};

// Whether this build and this processor can run the level.
inline bool VectorLevelAvailable(VectorLevel level) {
  switch (level) {
    case VectorLevel::Portable:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    case VectorLevel::Ssse3:
      return __builtin_cpu_supports("ssse3") != 0;
    case VectorLevel::Avx2:
#if defined(_WIN32)
      // GCC for Windows does not align the stack for 32-byte spills, so AVX2 code may fault there.
      return false;
#else
      return __builtin_cpu_supports("avx2") != 0;
#endif
#else
    case VectorLevel::Ssse3:
    case VectorLevel::Avx2:
      return false;
#endif
  }
  return false;
}

inline VectorLevel BestVectorLevel() {
  if (VectorLevelAvailable(VectorLevel::Avx2)) {
    return VectorLevel::Avx2;
  }
  return VectorLevelAvailable(VectorLevel::Ssse3) ? VectorLevel::Ssse3 : VectorLevel::Portable;
}

}  // namespace korvane::core
