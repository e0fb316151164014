# Cross-compiling for another Linux architecture with Debian's cross compilers (g++-TRIPLE); the
# programs and tests run through qemu-user. Linked statically, they need no target libraries at
# run time, so qemu runs them without a library prefix. Included by the per-target files, which
# set KORVANE_CROSS_TRIPLE, CMAKE_SYSTEM_PROCESSOR and KORVANE_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KORVANE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KORVANE_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KORVANE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(KORVANE_QEMU_PROGRAM ${KORVANE_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVANE_QEMU_PROGRAM})
