#!/usr/bin/env bash
# Builds and runs every test suite: the release suite (with the Debian package), the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for a bounded time, and
# the end-to-end suite against the Windows build under Wine. Stops at the first failure.
# Usage: scripts/run-tests.sh [FUZZ_SECONDS]   (default 12 seconds for each fuzz target)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release && cmake --build --preset release && ctest --preset release
# The Debian package, left in build/release (the suite has already installed and run it).
cpack --preset release

cmake --preset asan && cmake --build --preset asan && ctest --preset asan

scripts/run-fuzzers.sh "${1:-12}"

# The Windows build, cross-compiled, and the end-to-end suite run on it under Wine.
cmake --preset windows && cmake --build --preset windows
cmake --preset wine && cmake --build --preset wine && ctest --preset wine
