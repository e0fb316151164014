#!/usr/bin/env bash
# Times vrk side by side with cat, dd, iconv, tr, enca and uchardet on the same Lithuanian text,
# checks that the converted bytes agree and that detection names the right charset first, and
# prints one table of times and ratios against the speed targets.
# Usage: bench/run.sh [-s MIB] [-v VRK] [-d DIR]
#   -s MIB  corpus size in MiB (default 64)
#   -v VRK  the binary to time (default build/release/vrk)
#   -d DIR  scratch folder for the corpus and outputs (default ${TMPDIR:-/tmp}/vrk-bench)
set -euo pipefail
cd "$(dirname "$0")/.."

mib=64
vrk=build/release/vrk
dir=${TMPDIR:-/tmp}/vrk-bench
while getopts "s:v:d:" option; do
  case $option in
    s) mib=$OPTARG ;;
    v) vrk=$OPTARG ;;
    d) dir=$OPTARG ;;
    *) sed -n '5,8p' "$0" >&2; exit 2 ;;
  esac
done
vrk=$(realpath "$vrk")
for tool in hyperfine iconv enca uchardet perl; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done
[ -x "$vrk" ] || { echo "bench: no binary at $vrk (build the release preset first)" >&2; exit 2; }

mkdir -p "$dir"
cd "$dir"
F=corpus.775
if [ "$(stat -c %s "$F" 2>/dev/null || echo 0)" -ne $((mib << 20)) ]; then
  "$OLDPWD/bench/make_corpus.sh" $((mib << 20)) "$F"
fi

# The 18 letters (Ą Č Ę Ė Į Š Ų Ū Ž ą č ę ė į š ų ū ž) in CP775 and in ISO-8859-13, for tr.
cp775='\265\266\267\270\275\276\306\307\317\320\321\322\323\324\325\326\327\330'
latin7='\300\310\306\313\301\320\330\333\336\340\350\346\353\341\360\370\373\376'

failures=0
check() {  # description, then a command that must succeed
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    printf '  ok    %s\n' "$what"
  else
    printf '  FAIL  %s\n' "$what"
    failures=$((failures + 1))
  fi
}
first_charset() {  # the charset named on the first ranked line of vrk's report
  "$vrk" "$1" | sed -n '3p' | cut -c15-58 | sed 's/ *$//'
}

echo "Corpus: $mib MiB of CP775 text in $dir"
echo "Checks:"
"$vrk" -c 775 lat7 - <"$F" >out.vrk
iconv -f CP775 -t ISO-8859-13 "$F" >out.iconv
tr "$cp775" "$latin7" <"$F" >out.tr
enca -L lt -x ISO-8859-13 <"$F" >out.enca
iconv -f CP775 -t ISO-8859-4 "$F" >corpus.lat4
check "filter output equals iconv's" cmp out.vrk out.iconv
check "filter output equals tr's" cmp out.vrk out.tr
check "enca's output equals iconv's" cmp out.enca out.iconv
cp "$F" inplace && "$vrk" -c 775 lat7 inplace >/dev/null
check "in-place result equals iconv's" cmp inplace out.iconv
rm -f backup.bak && cp "$F" backup.txt && "$vrk" -c 775 lat7 -b .bak backup.txt >/dev/null
check "through-backup result equals iconv's" cmp backup.txt out.iconv
check "backup holds the original" cmp backup.bak "$F"
decoder=$(dirname "$vrk")/korvane_decode_file
"$decoder" cp775 <"$F" >out.utf8 && iconv -f CP775 -t UTF-8 "$F" >out.iconv8
check "decoding to UTF-8 equals iconv's" cmp out.utf8 out.iconv8
check "detection of CP775 ranks 772/774/775 first" \
  test "$(first_charset "$F")" = "772/774/775"
check "detection of ISO-8859-13 ranks Latin-7 first" \
  test "$(first_charset out.iconv)" = "Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257"
check "detection of ISO-8859-4 ranks Latin-4 first" \
  test "$(first_charset corpus.lat4)" = "Latin-4/ISO-8859-4/Latin-6/ISO-8859-10"
echo "  uchardet says the CP775 corpus is: $(uchardet "$F")"

# 10,000 files of 2 KiB, cut from the corpus.
if [ ! -d small.orig ]; then
  mkdir small.orig
  head -c $((10000 * 2048)) "$F" | (cd small.orig && split -b 2048 -d -a 5 - f)
fi
rm -rf small && cp -r small.orig small

times=()  # "label|command-index" rows are kept in the order measured
declare -A median
measure() {  # key runs command [prepare]: the median of hyperfine's runs, in seconds
  local key=$1 runs=$2 command=$3 prepare=${4:-}
  local options=(--style none --warmup 1 --runs "$runs" --export-csv "$key.csv")
  [ -n "$prepare" ] && options+=(--prepare "$prepare")
  hyperfine "${options[@]}" "$command" >/dev/null 2>&1
  median[$key]=$(awk -F, 'NR == 2 { print $4 }' "$key.csv")
  times+=("$key|$command")
}

echo "Timing (hyperfine, median of the runs)..."
runs=10
measure dd "$runs" "dd if=$F of=/dev/null bs=64k"
measure cat "$runs" "cat $F > out.cat"
measure filter "$runs" "$vrk -c 775 lat7 - < $F > out.vrk"
measure inplace "$runs" "$vrk -c 775 lat7 inplace" "cp $F inplace"
measure backup "$runs" "$vrk -c 775 lat7 -b .bak backup.txt" "rm -f backup.bak; cp $F backup.txt"
measure iconv 3 "iconv -f CP775 -t ISO-8859-13 $F > out.iconv"
measure tr 3 "tr '$cp775' '$latin7' < $F > out.tr"
measure enca 3 "enca -L lt -x ISO-8859-13 < $F > out.enca"
measure decode "$runs" "$decoder cp775 < $F > out.utf8"
measure iconv8 3 "iconv -f CP775 -t UTF-8 $F > out.iconv8"
measure detect "$runs" "$vrk $F"
measure uchardet 2 "uchardet $F"
measure catsmall "$runs" "cat small/* > /dev/null"
measure detectsmall "$runs" "$vrk small/*"
measure convertsmall "$runs" "$vrk -c 775 lat7 small/*" "rm -rf small; cp -r small.orig small"

rss() {  # peak resident KiB of vrk reading N copies of a MiB of the corpus from standard input.
  # The kernel's own peak (getrusage, time -v) is kept in batches of some hundreds of KiB, so it
  # wanders between runs of the same input; the page-table walk behind smaps_rollup is exact.
  # Memory is sampled while the program runs, the last samples once all input is in and the
  # program waits for its end.
  local copies=$1 pid peak=0 now
  shift
  head -c $((1 << 20)) "$F" >one.mib
  { for ((i = 0; i < copies; i++)); do cat one.mib; done; sleep 0.3; } | "$vrk" "$@" >/dev/null &
  pid=$!
  while now=$(awk '/^Rss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null) && [ -n "$now" ]; do
    ((now > peak)) && peak=$now
    sleep 0.01
  done
  wait "$pid"
  echo "$peak"
}
rss_filter_small=$(rss 1 -c 775 lat7 -)
rss_filter_large=$(rss 1024 -c 775 lat7 -)
rss_detect_small=$(rss 1 -)
rss_detect_large=$(rss 1024 -)

echo
echo "| work | command | median s | ratio | target | met |"
echo "|---|---|---:|---:|---|---|"
row() {  # key ratio-text target-text met
  local key=$1
  local command
  for entry in "${times[@]}"; do
    [ "${entry%%|*}" = "$key" ] && command=${entry#*|}
  done
  command=${command//$vrk/vrk}
  command=${command//$decoder/korvane_decode_file}
  command=${command//"$cp775"/CP775 codes}
  command=${command//"$latin7"/Latin-7 codes}
  printf '| %s | `%s` | %.3f | %s | %s | %s |\n' "$2" "$command" "${median[$key]}" "$3" "$4" "$5"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
meets() { awk -v r="$1" -v op="$2" -v t="$3" \
  'BEGIN { ok = op == "<=" ? r <= t : r >= t; print ok ? "yes" : "NO" }'; }
target() {  # key work numerator-key denominator-key op limit label
  local r
  r=$(ratio "${median[$3]}" "${median[$4]}")
  row "$1" "$2" "${r}x $6" "$5 $7" "$(meets "$r" "$5" "$7")"
}
row dd "read only" "" "" ""
row cat "read and write" "" "" ""
target filter "vrk filter" filter cat "<=" "of cat" "1.3"
target iconv "iconv filter" iconv filter ">=" "of vrk" "8"
row tr "tr filter" "$(ratio "${median[tr]}" "${median[filter]}")x of vrk" "" ""
row enca "enca filter" "$(ratio "${median[enca]}" "${median[filter]}")x of vrk" "" ""
target iconv8 "iconv decoding to UTF-8" iconv8 decode ">=" "of libkorvane" "5"
target inplace "vrk in place" inplace cat "<=" "of cat" "1.5"
target backup "vrk through backup" backup cat "<=" "of cat" "1.5"
target detect "vrk detection" detect dd "<=" "of dd" "2"
target uchardet "uchardet detection" uchardet detect ">=" "of vrk" "100"
row catsmall "cat, 10,000 x 2 KiB" "" "" ""
target detectsmall "vrk detection, 10,000 x 2 KiB" detectsmall catsmall "<=" "of cat" "2"
target convertsmall "vrk in place, 10,000 x 2 KiB" convertsmall catsmall "<=" "of cat" "2"
rss_row() {  # work small large
  local difference=$(($3 - $2))
  printf '| %s | peak RSS 1 MiB / 1 GiB | %s / %s KiB | %+d KiB | within 100 KiB | %s |\n' \
    "$1" "$2" "$3" "$difference" "$([ "${difference#-}" -le 100 ] && echo yes || echo NO)"
}
rss_row "vrk filter" "$rss_filter_small" "$rss_filter_large"
rss_row "vrk detection" "$rss_detect_small" "$rss_detect_large"
echo
[ "$failures" -eq 0 ] || { echo "bench: $failures check(s) failed" >&2; exit 1; }
