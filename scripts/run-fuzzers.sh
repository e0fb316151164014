#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for the given number of seconds (default 12),
# starting from its seed corpus in fuzz/corpus/<target>/. New inputs go to build/fuzz/corpus/, so
# the committed seeds stay as they are; an input that breaks a property is kept in build/fuzz/
# and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-12}"
cmake --preset fuzz && cmake --build --preset fuzz
status=0
for seeds in fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  work="build/fuzz/corpus/$target"
  mkdir -p "$work"
  echo "== ${target}_fuzzer for ${seconds}s"
  if ! "build/fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build/fuzz/${target}-" "$work" "$seeds"; then
    echo "${target}_fuzzer found an input that breaks a property; see build/fuzz/${target}-*"
    status=1
  fi
done
exit "$status"
