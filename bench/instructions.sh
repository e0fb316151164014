#!/usr/bin/env bash
# Counts the instructions korvane executes (callgrind) on fixed generated inputs and compares
# them with bench/instruction-baselines.txt: a count that grows by more than 15% is a regression,
# caught without timing anything. Rows:
#   start-up        korvane --version
#   filter-16MiB    korvane convert --to utf-8 - < 16 MiB of CP775 text > /dev/null
#   detect-one      korvane detect one.txt (2 KiB)
#   convert-one     korvane convert --to utf-8 one.txt (2 KiB, in place)
#   verdict-2KiB    korvane detect -r -j 1 over 1,000 files of 2 KiB, divided by 1,000
# Usage: bench/instructions.sh [--check | --update] [BUILD_DIR]   (default build/release)
#   (no option)  prints each row's count against its baseline
#   --check      the same, and fails when a row grew by more than 15%
#   --update     writes the counts of this build as the new baselines
# Exits 77 (skipped) without valgrind or on a machine unlike the one the baselines come from.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
baselines=$source/bench/instruction-baselines.txt
limit=1.15
mode=show
build=build/release
for argument in "$@"; do
  case $argument in
    --check) mode=check ;;
    --update) mode=update ;;
    -*) sed -n '2,14p' "$0" >&2; exit 2 ;;
    *) build=$argument ;;
  esac
done
korvane=$(realpath "$build/korvane")
[ -x "$korvane" ] || { echo "instructions: no korvane in $build (build the release preset)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "instructions: valgrind is not installed; skipped"; exit 77; }

# The counts depend on which code the processor lets the program choose (AVX2 kernels, the C
# library's string functions): the baselines hold for machines with the same.
machine="$(uname -m)$(grep -qw avx2 /proc/cpuinfo && echo ' avx2')"
if [ "$mode" != update ] && [ -f "$baselines" ]; then
  expected=$(sed -n 's/^# machine: //p' "$baselines")
  if [ "$expected" != "$machine" ]; then
    echo "instructions: the baselines are for $expected, this is $machine; skipped"
    exit 77
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$source/bench/make_text.py" $((16 << 20)) text.775
mkdir tree
head -c $((1000 * 2048)) text.775 | (cd tree && split -b 2048 -d -a 4 - f)
cp tree/f0000 one.txt

# [input=FILE output=FILE] count COMMAND...: the instructions the command executed, every
# thread's, with a fixed environment (a longer one would move the count by the bytes the start-up
# copies). Status 1 (some file undecided) is not a failure.
count() {
  local status=0 instructions
  env -i PATH=/usr/bin:/bin valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    --log-file=callgrind.log "$@" <"${input:-/dev/null}" >"${output:-out}" 2>err || status=$?
  instructions=$(sed -n 's/^==[0-9]*== Collected : //p' callgrind.log)
  if [ "$status" -gt 1 ] || [ -z "$instructions" ]; then
    echo "instructions: $* failed (status $status):" >&2
    cat err callgrind.log >&2
    exit 1
  fi
  echo "$instructions"
}
declare -A now
now[start-up]=$(count "$korvane" --version)
now[filter-16MiB]=$(input=text.775 output=/dev/null count "$korvane" convert --to utf-8 -)
now[detect-one]=$(count "$korvane" detect one.txt)
cp one.txt converted.txt
now[convert-one]=$(count "$korvane" convert --to utf-8 converted.txt)
iconv -f CP775 -t UTF-8 one.txt | cmp -s - converted.txt ||
  { echo "instructions: one.txt converted differs from iconv's" >&2; exit 1; }
tree=$(count "$korvane" detect -r -j 1 tree)
now[verdict-2KiB]=$((tree / 1000))
rows=(start-up filter-16MiB detect-one convert-one verdict-2KiB)

if [ "$mode" = update ]; then
  {
    echo "# Instructions korvane executes, counted by bench/instructions.sh (callgrind) on the"
    echo "# release build; ctest's instruction_counts fails when a row grows by more than 15%."
    echo "# Rewrite with bench/instructions.sh --update, in the commit that moves a count."
    echo "# machine: $machine"
    echo "# toolchain: $(g++ --version | head -n 1); $(ldd --version | head -n 1)"
    for row in "${rows[@]}"; do
      printf '%-14s %12d\n' "$row" "${now[$row]}"
    done
  } >"$baselines"
  echo "instructions: baselines written to bench/instruction-baselines.txt:"
  grep -v '^#' "$baselines"
  exit 0
fi

[ -f "$baselines" ] || { echo "instructions: no $baselines (--update writes it)" >&2; exit 2; }
failures=0
printf '%-14s %12s %12s %7s\n' row baseline now ratio
for row in "${rows[@]}"; do
  base=$(awk -v row="$row" '$1 == row { print $2 }' "$baselines")
  [ -n "$base" ] || { echo "instructions: $row has no baseline (--update writes it)" >&2; exit 2; }
  ratio=$(awk -v a="${now[$row]}" -v b="$base" 'BEGIN { printf "%.3f", a / b }')
  verdict=$(awk -v r="$ratio" -v limit="$limit" 'BEGIN {
    if (r > limit) print "GREW more than 15%"; else if (r < 2 - limit) print "fell: update the baseline"; }')
  printf '%-14s %12d %12d %7s %s\n' "$row" "$base" "${now[$row]}" "${ratio}x" "$verdict"
  case $verdict in GREW*) failures=$((failures + 1)) ;; esac
done
if [ "$mode" = check ] && [ "$failures" -gt 0 ]; then
  echo "instructions: $failures row(s) grew by more than 15%; if that is meant, run" \
    "bench/instructions.sh --update and commit the baselines with the change" >&2
  exit 1
fi
