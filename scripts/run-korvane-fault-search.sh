#!/usr/bin/env bash
# A longer search for faults korvane convert does not survive: the fault search of the release
# build (label "faults") with RUNS runs per mode on one thread (default 3000) and PARALLEL runs
# per mode on 4 and on 16 threads (default 1000), at RATE faults per thousand calls (default 30),
# from seed SEED on (default 1). A failure names the seed that shows it again.
# Usage: scripts/run-korvane-fault-search.sh [RUNS] [RATE] [SEED] [PARALLEL]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release && cmake --build --preset release --target korvane korvane_fault_search
KORVANE_SEARCH_RUNS=${1:-3000} KORVANE_SEARCH_RATE=${2:-30} KORVANE_SEARCH_SEED=${3:-1} \
  KORVANE_SEARCH_PARALLEL_RUNS=${4:-1000} build/release/tests/korvane/faults/korvane_fault_search
