# GoogleTest for the tests: the installed one on the build host; for a cross build, Debian's
# googletest sources built with the target's compiler. Without either, the build goes on
# without its tests (scripts/setup-debian.sh --all installs GoogleTest).
set(KORVANE_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH
  "GoogleTest sources, built for the target when cross-compiling")
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  if(EXISTS ${KORVANE_GOOGLETEST_SOURCES}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${KORVANE_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
else()
  find_package(GTest QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
  message(STATUS "GoogleTest not found: building without the tests")
  set(KORVANE_BUILD_TESTS OFF)
endif()
