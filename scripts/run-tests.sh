#!/usr/bin/env bash
# Builds and runs every test suite: the formatting check, the release suite (with the Debian
# package), the slow tests, clang-tidy, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, each fuzz target for a bounded time, and the end-to-end suite against
# the Windows build under Wine. Every build turns warnings into errors (VRK_WERROR in the presets).
# Stops at the first failure.
# Usage: scripts/run-tests.sh [FUZZ_SECONDS]   (default 12 seconds for each fuzz target)
set -euo pipefail
cd "$(dirname "$0")/.."

# Formatting: every C++ source as .clang-format has it; any difference fails the run.
find src include tests fuzz bench -name '*.cpp' -o -name '*.h' | sort |
  xargs clang-format --dry-run -Werror

cmake --preset release && cmake --build --preset release && ctest --preset release
# The Debian package, left in build/release (the suite has already installed and run it).
cpack --preset release

# The slow tests (counts past 2^31, offsets past 4 GiB), left out of the release preset.
ctest --preset slow

# clang-tidy with the repository's .clang-tidy (every finding an error) on each source the
# release build compiles.
run-clang-tidy -p build/release -quiet -j 8 "^$PWD/(src|tests|bench)/"

cmake --preset asan && cmake --build --preset asan && ctest --preset asan

scripts/run-fuzzers.sh "${1:-12}"

# The Windows build, cross-compiled, and the end-to-end suite run on it under Wine.
cmake --preset windows && cmake --build --preset windows
cmake --preset wine && cmake --build --preset wine && ctest --preset wine
