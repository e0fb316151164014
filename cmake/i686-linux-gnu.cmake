# Cross-compiling for 32-bit x86 (32-bit size_t, 64-bit file offsets); see LinuxCross.cmake.
set(VRK_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VRK_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
