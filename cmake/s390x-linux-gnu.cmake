# Cross-compiling for 64-bit big-endian IBM Z (the byte loop); see LinuxCross.cmake.
set(KORVANE_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KORVANE_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
