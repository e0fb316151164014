#!/usr/bin/env bash
# The shared library exports exactly the calls the public header declares: no C++ name of the
# core, no symbol of the C++ runtime, and no declared call missing.
set -u
library=$1 header=$2
exported=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort) || exit 1
declared=$(grep -oE '^KORVANE_API [^(]*[ *]korvane_[a-z0-9_]+\(' "$header" |
  grep -oE 'korvane_[a-z0-9_]+\($' | tr -d '(' | sort)
[ -n "$declared" ] || { echo "no KORVANE_API call found in $header"; exit 1; }
extra=$(comm -23 <(printf '%s\n' "$exported") <(printf '%s\n' "$declared"))
missing=$(comm -13 <(printf '%s\n' "$exported") <(printf '%s\n' "$declared"))
status=0
if [ -n "$extra" ]; then
  printf 'exported but not declared in the header:\n%s\n' "$extra"
  status=1
fi
if [ -n "$missing" ]; then
  printf 'declared in the header but not exported:\n%s\n' "$missing"
  status=1
fi
readelf -d "$library" | grep -q 'SONAME.*\[libkorvane\.so\.0\]' || { echo "no soname libkorvane.so.0"; status=1; }
exit $status
