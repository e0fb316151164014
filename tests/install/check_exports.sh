#!/usr/bin/env bash
# The shared library exports exactly the calls the public header declares: no C++ name of the
# core, no symbol of the C++ runtime, and no declared call missing; each under the symbol
# version KORVANE_1.0, with the soname libkorvane.so.1.
set -u
library=$1 header=$2
listing=$(nm -D --defined-only "$library") || exit 1
exported=$(printf '%s\n' "$listing" | awk '$NF ~ /^korvane_/ {print $NF}' | sed 's/@.*//' | sort)
others=$(printf '%s\n' "$listing" | awk '$NF !~ /^korvane_/ && $NF !~ /^KORVANE_1\.0(@@KORVANE_1\.0)?$/ {print $NF}')
unversioned=$(printf '%s\n' "$listing" | awk '$NF ~ /^korvane_/ && $NF !~ /@@KORVANE_1\.0$/ {print $NF}')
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
if [ -n "$others" ]; then
  printf 'exported beside the C API:\n%s\n' "$others"
  status=1
fi
if [ -n "$unversioned" ]; then
  printf 'exported without the version KORVANE_1.0:\n%s\n' "$unversioned"
  status=1
fi
readelf -d "$library" | grep -q 'SONAME.*\[libkorvane\.so\.1\]' || { echo "no soname libkorvane.so.1"; status=1; }
exit $status
