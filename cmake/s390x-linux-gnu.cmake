# Cross-compiling for 64-bit big-endian IBM Z (the byte loop); see LinuxCross.cmake.
set(VRK_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VRK_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
