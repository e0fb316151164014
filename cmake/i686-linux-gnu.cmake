# Cross-compiling for 32-bit x86 (32-bit size_t, 64-bit file offsets); see LinuxCross.cmake.
set(KORVANE_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KORVANE_QEMU qemu-i386)
# GCC 12 for this target warns of overlapping copies inside libstdc++'s own string
# concatenation (a false -Wrestrict, from inlined library code, not ours).
set(CMAKE_CXX_FLAGS_INIT -Wno-restrict)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
