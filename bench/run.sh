#!/usr/bin/env bash
# Times vrk side by side with cat, dd, iconv, tr, enca and uchardet on the same Lithuanian text,
# checks that the converted bytes agree and that detection names the right charset first, and
# prints one table of times and ratios against the speed targets.
# Usage: bench/run.sh [-s MIB] [-v VRK] [-d DIR] [-k KORVANE] [-r REGEX | -w FILE]
#   -s MIB      corpus size in MiB (default 256; 1024 for the 1 GiB conversion target)
#   -v VRK      the binary to time (default build/release/vrk)
#   -d DIR      scratch folder for the corpus and outputs (default ${TMPDIR:-/tmp}/vrk-bench)
#   -k KORVANE  an earlier korvane build, whose conversion of the corpus in place the current one
#               must not be slower than
#   -r REGEX    time and print only the rows whose key matches (the checks run all the same):
#               the first word after measure or measure_process below, rss for the peak
#               memory rows, repair for --repair's, instructions for the instruction counts;
#               e.g. -r '^(catone|trueprocess|korvane(version|detectfile|convertfile))$'
#   -w FILE     also writes the table into FILE between its markers (docs/performance.md)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

mib=256
vrk=build/release/vrk
dir=${TMPDIR:-/tmp}/vrk-bench
baseline=
only=
write_to=
while getopts "s:v:d:k:r:w:" option; do
  case $option in
    s) mib=$OPTARG ;;
    v) vrk=$OPTARG ;;
    d) dir=$OPTARG ;;
    k) baseline=$(realpath "$OPTARG") ;;
    r) only=$OPTARG ;;
    w) write_to=$(realpath "$OPTARG") ;;
    *) sed -n '5,16p' "$0" >&2; exit 2 ;;
  esac
done
[ -z "$only" ] || [ -z "$write_to" ] || { echo "bench: -w writes a whole table, not -r's rows" >&2; exit 2; }
vrk=$(realpath "$vrk")
# korvane is timed beside vrk when it was built (it is left out without CLI11 and nlohmann-json).
korvane=$(dirname "$vrk")/korvane
for tool in hyperfine rg iconv enca uchardet perl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done
[ -x "$vrk" ] || { echo "bench: no binary at $vrk (build the release preset first)" >&2; exit 2; }

mkdir -p "$dir"
cd "$dir"
F=corpus.775
if [ "$(stat -c %s "$F" 2>/dev/null || echo 0)" -ne $((mib << 20)) ]; then
  "$OLDPWD/bench/make_corpus.sh" $((mib << 20)) "$F"
  rm -f ascii.775 half.775 letters.775
fi

# The 18 letters (Ą Č Ę Ė Į Š Ų Ū Ž ą č ę ė į š ų ū ž) in CP775 and in ISO-8859-13, for tr.
cp775='\265\266\267\270\275\276\306\307\317\320\321\322\323\324\325\326\327\330'
latin7='\300\310\306\313\301\320\330\333\336\340\350\346\353\341\360\370\373\376'

# Texts of the same size whose share of national letters is 0, one half and all: the corpus
# with its letters made ASCII, then every other byte, or every byte, a letter.
[ -f ascii.775 ] || tr "$cp775" 'ACEEISUUZaceeisuuz' <"$F" >ascii.775
letters_of() {  # every Nth byte of the ASCII text becomes a letter, which one chosen by the byte
  perl -e '
    my @letters = map { chr } (0xB5..0xB8, 0xBD, 0xBE, 0xC6, 0xC7, 0xCF..0xD8);
    my ($every) = @ARGV;
    open my $in, "<:raw", "ascii.775" or die;
    binmode STDOUT;
    my $block;
    while (read $in, $block, 1 << 20) {
      for (my $i = 0; $i < length $block; $i += $every) {
        substr($block, $i, 1) = $letters[ord(substr($block, $i, 1)) % 18];
      }
      print $block;
    }' "$@"
}
[ -f half.775 ] || letters_of 2 >half.775
[ -f letters.775 ] || letters_of 1 >letters.775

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

echo "Corpus: $mib MiB of CP775 text in $dir; $(nproc) processors, load $(cut -d" " -f1-3 /proc/loadavg)"
echo "Checks:"
"$vrk" -c 775 lat7 - <"$F" >out.vrk
iconv -f CP775 -t ISO-8859-13 "$F" >out.iconv
tr "$cp775" "$latin7" <"$F" >out.tr
enca -L lt -x ISO-8859-13 <"$F" >out.enca
iconv -f CP775 -t ISO-8859-4 "$F" >corpus.lat4
check "filter output equals iconv's" cmp out.vrk out.iconv
check "filter output equals tr's" cmp out.vrk out.tr
check "enca's output equals iconv's" cmp out.enca out.iconv
cat "$F" | "$vrk" -c 775 lat7 - >out.pipe
check "filter from a pipe equals iconv's" cmp out.pipe out.iconv
cp "$F" inplace && "$vrk" -c 775 lat7 inplace >/dev/null
check "in-place result equals iconv's" cmp inplace out.iconv
rm -f backup.bak && cp "$F" backup.txt && "$vrk" -c 775 lat7 -b .bak backup.txt >/dev/null
check "through-backup result equals iconv's" cmp backup.txt out.iconv
check "backup holds the original" cmp backup.bak "$F"
"$vrk" -c 775 lat7 - <letters.775 >out.letters
check "all-letter text converts as tr converts it" cmp out.letters <(tr "$cp775" "$latin7" <letters.775)
decoder=$(dirname "$vrk")/korvane_decode_file
"$decoder" cp775 "$F" >out.utf8 && iconv -f CP775 -t UTF-8 "$F" >out.iconv8
check "decoding to UTF-8 equals iconv's" cmp out.utf8 out.iconv8
if [ -x "$korvane" ]; then
  iconv -f CP775 -t UTF-8 "$F" >out.iconv8
  cp "$F" korvane.txt && "$korvane" convert --to utf-8 korvane.txt >/dev/null
  check "korvane convert --to utf-8 equals iconv's UTF-8" cmp korvane.txt out.iconv8
fi
check "detection of CP775 ranks 772/774/775 first" \
  test "$(first_charset "$F")" = "772/774/775"
check "detection of ISO-8859-13 ranks Latin-7 first" \
  test "$(first_charset out.iconv)" = "Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257"
check "detection of ISO-8859-4 ranks Latin-4 first" \
  test "$(first_charset corpus.lat4)" = "Latin-4/ISO-8859-4/Latin-6/ISO-8859-10"
check "detection of all-letter text ranks 772/774/775 first" \
  test "$(first_charset letters.775)" = "772/774/775"
# uchardet takes some seconds a MiB: it gets the first 32 MiB, and so does vrk in that row.
head -c $((32 << 20)) "$F" >part.775
echo "  uchardet says the CP775 corpus is: $(uchardet part.775)"

# 10,000 files of 2 KiB, cut from the corpus, and one of them alone.
if [ ! -d small.orig ]; then
  mkdir small.orig
  head -c $((10000 * 2048)) "$F" | (cd small.orig && split -b 2048 -d -a 5 - f)
fi
rm -rf small && cp -r small.orig small
cp small.orig/f00000 one.txt

times=()  # "label|command-index" rows are kept in the order measured
status_ignored=()  # (-i) for commands whose status says something other than failure
declare -A median
wanted() { [[ $1 =~ $only ]]; }  # key: is the row asked for (all are without -r)?
measure() {  # key runs command [prepare]: the median of hyperfine's runs, in seconds
  local key=$1 runs=$2 command=$3 prepare=${4:-}
  wanted "$key" || return 0
  local options=(--style none --warmup 1 --runs "$runs" --export-csv "$key.csv" "${status_ignored[@]}")
  [ -n "$prepare" ] && options+=(--prepare "$prepare")
  hyperfine "${options[@]}" "$command" >/dev/null 2>&1
  median[$key]=$(awk -F, 'NR == 2 { print $4 }' "$key.csv")
  times+=("$key|$command")
}
# One process per run, started without a shell (hyperfine -N), many runs: process start-up.
measure_process() {  # key command [prepare]
  wanted "$1" || return 0
  local prepare=()
  [ -n "${3:-}" ] && prepare=(--prepare "$3")
  hyperfine -N --style none --warmup 20 --runs 300 --export-csv "$1.csv" "${prepare[@]}" "$2" \
    >/dev/null 2>&1
  median[$1]=$(awk -F, 'NR == 2 { print $4 }' "$1.csv")
  times+=("$1|$2")
}

echo "Timing (hyperfine, median of the runs; outputs removed before each run, untimed)..."
runs=11
# Each text: read only, read and write to a new file, and vrk's three ways through it.
for text in "$F" ascii.775 half.775 letters.775; do
  key=${text%.775}
  measure "dd.$key" "$runs" "dd if=$text of=/dev/null bs=128k"
  measure "cat.$key" "$runs" "cat $text > out.cat" "rm -f out.cat"
  measure "filter.$key" "$runs" "$vrk -c 775 lat7 - < $text > out.vrk" "rm -f out.vrk"
  measure "inplace.$key" "$runs" "$vrk -c 775 lat7 inplace" "rm -f inplace; cp $text inplace"
  measure "detect.$key" "$runs" "$vrk $text"
done
measure catpipe "$runs" "cat $F | cat > out.cat" "rm -f out.cat"
measure filterpipe "$runs" "cat $F | $vrk -c 775 lat7 - > out.vrk" "rm -f out.vrk"
measure backup "$runs" "$vrk -c 775 lat7 -b .bak backup.txt" "rm -f backup.bak backup.txt; cp $F backup.txt"
measure iconv 3 "iconv -f CP775 -t ISO-8859-13 $F > out.iconv" "rm -f out.iconv"
measure tr 3 "tr '$cp775' '$latin7' < $F > out.tr" "rm -f out.tr"
measure enca 3 "enca -L lt -x ISO-8859-13 < $F > out.enca" "rm -f out.enca"
# Decoding itself: both map the file and write to /dev/null (their outputs are compared above).
measure decode "$runs" "$decoder cp775 $F > /dev/null"
measure iconv8 3 "iconv -f CP775 -t UTF-8 $F > /dev/null"
measure detectpart "$runs" "$vrk part.775"
measure uchardet 2 "uchardet part.775"
measure_process catone "cat one.txt"
measure_process detectone "$vrk one.txt"
measure_process convertone "$vrk -c 775 775 one.txt"
measure catsmall "$runs" "cat small/* > /dev/null"
measure detectsmall "$runs" "$vrk small/*"
measure convertsmall "$runs" "$vrk -c 775 lat7 small/*" "rm -rf small; cp -r small.orig small"
if [ -x "$korvane" ]; then
  # One file a process, and the process alone: what a script calling korvane per file pays.
  measure_process trueprocess "true"
  measure_process korvaneversion "$korvane --version"
  measure_process korvanedetectfile "$korvane detect one.txt"
  measure_process korvaneconvertfile "$korvane convert --to utf-8 converted.txt" \
    "cp one.txt converted.txt"
  measure korvanefilter "$runs" "$korvane convert --to utf-8 - < $F > /dev/null"
  measure korvaneutf8 "$runs" "$korvane convert --to utf-8 korvane.txt" "cp $F korvane.txt"
  measure korvanedetectsmall "$runs" "$korvane detect -r small > /dev/null"
  # The tree targets: every core against one, and against ripgrep reading the same tree. Status 1
  # (some 2 KiB cut undecided) is not a failure here; rg -c prints a count for each file. Both
  # write to a file: with standard output on /dev/null ripgrep stops at the first match.
  status_ignored=(-i)
  measure rgsmall "$runs" "rg -uuu -c -a e small > out.rg" "rm -f out.rg"
  measure rgsmallone "$runs" "rg -j 1 -uuu -c -a e small > out.rg" "rm -f out.rg"
  measure korvanedetecttree "$runs" "$korvane detect -r small > out.detect" "rm -f out.detect"
  measure korvanedetectone "$runs" "$korvane detect -r -j 1 small > out.detect" "rm -f out.detect"
  # Converting takes -j once it runs files side by side; each run flushes 10,000 files to disk.
  convert_threads=$("$korvane" help convert | grep -c -e --threads || true)
  if [ "$convert_threads" -gt 0 ]; then
    measure korvaneconvertsmall 3 "$korvane convert -r -t utf-8 small > /dev/null" \
      "rm -rf small; cp -r small.orig small"
    measure korvaneconvertone 3 "$korvane convert -r -j 1 -t utf-8 small > /dev/null" \
      "rm -rf small; cp -r small.orig small"
  else
    measure korvaneconvertone 3 "$korvane convert -r -t utf-8 small > /dev/null" \
      "rm -rf small; cp -r small.orig small"
  fi
  # The flushes against a plain copy of the same tree (the copy flushes nothing).
  measure cpsmall 3 "cp -r small.orig copy" "rm -rf copy; sync"
  if "$korvane" help convert | grep -q -e --sync; then
    for sync in each none; do
      measure "korvaneconvertsync$sync" 3 \
        "$korvane convert -r --sync=$sync -t utf-8 small > /dev/null" \
        "rm -rf small; cp -r small.orig small; sync"
    done
    measure korvaneconvertsyncbatch 3 "$korvane convert -r -t utf-8 small > /dev/null" \
      "rm -rf small; cp -r small.orig small; sync"
  fi
  if [ -n "$baseline" ]; then
    measure korvanebaseline "$runs" "$baseline convert --to utf-8 korvane.txt" "cp $F korvane.txt"
  fi
  status_ignored=()
fi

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
rss_file() {  # the kernel's peak resident KiB for vrk detecting a regular file, threads and all
  /usr/bin/time -f %M "$vrk" "$1" 2>&1 >/dev/null | tail -n 1
}
if wanted rss; then
  rss_filter_small=$(rss 1 -c 775 lat7 -)
  rss_filter_large=$(rss 1024 -c 775 lat7 -)
  rss_detect_small=$(rss 1 -)
  rss_detect_large=$(rss 1024 -)
  rss_threads=$(rss_file "$F")
fi
rss_of() {  # binary copies args...: rss of another binary (rss reads $vrk)
  local vrk=$1
  shift
  rss "$@"
}
if [ -x "$korvane" ] && wanted rss; then
  rss_korvane_small=$(rss_of "$korvane" 1 convert --to utf-8 -)
  rss_korvane_large=$(rss_of "$korvane" 1024 convert --to utf-8 -)
fi
if [ -x "$korvane" ] && wanted repair; then
  # The corpus's CP775 bytes read as CP437 and saved as UTF-8, repaired back in place.
  iconv -f CP437 -t UTF-8 "$F" >mojibake.txt
  mojibake_kib=$(($(stat -c %s mojibake.txt) >> 10))
  rss_repair=$(/usr/bin/time -f %M "$korvane" convert --repair -t utf-8 mojibake.txt 2>&1 \
    >/dev/null | tail -n 1)
  check "korvane --repair gives back the corpus in UTF-8" cmp mojibake.txt out.iconv8
fi

echo
# The table, kept for -w as it is printed.
{
echo "| work | command | median s | ratio | target | met |"
echo "|---|---|---:|---:|---|---|"
row() {  # key work ratio-text target-text met
  local key=$1
  [ -n "${median[$key]:-}" ] || return 0  # not measured (-r)
  local command
  for entry in "${times[@]}"; do
    [ "${entry%%|*}" = "$key" ] && command=${entry#*|}
  done
  command=${command//$vrk/vrk}
  command=${command//$decoder/korvane_decode_file}
  [ -n "$baseline" ] && command=${command//$baseline/earlier-korvane}
  command=${command//$korvane/korvane}
  command=${command//"$cp775"/CP775 codes}
  command=${command//"$latin7"/Latin-7 codes}
  command=${command//|/\\|}
  printf '| %s | `%s` | %.4f | %s | %s | %s |\n' "$2" "$command" "${median[$key]}" "$3" "$4" "$5"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
meets() { awk -v r="$1" -v op="$2" -v t="$3" \
  'BEGIN { ok = op == "<=" ? r <= t : r >= t; print ok ? "yes" : "NO" }'; }
target() {  # key work numerator-key denominator-key op limit label
  local r
  [ -n "${median[$3]:-}" ] && [ -n "${median[$4]:-}" ] || return 0
  r=$(ratio "${median[$3]}" "${median[$4]}")
  row "$1" "$2" "${r}x $6" "$5 $7" "$(meets "$r" "$5" "$7")"
}
versus() {  # key work numerator-key denominator-key label: a ratio without a target
  [ -n "${median[$3]:-}" ] && [ -n "${median[$4]:-}" ] || return 0
  row "$1" "$2" "$(ratio "${median[$3]}" "${median[$4]}")x $5" "" ""
}
declare -A names=([corpus]="prose" [ascii]="pure ASCII" [half]="half letters" [letters]="all letters")
for key in corpus ascii half letters; do
  name=${names[$key]}
  row "dd.$key" "read only, $name" "" "" ""
  row "cat.$key" "read and write, $name" "" "" ""
  case $key in
    corpus)
      target filter.corpus "vrk filter, prose" filter.corpus cat.corpus "<=" "of cat" "0.9"
      target inplace.corpus "vrk in place, prose" inplace.corpus cat.corpus "<=" "of cat" "0.5"
      target detect.corpus "vrk detection, prose" detect.corpus dd.corpus "<=" "of dd" "0.8" ;;
    letters)
      target filter.letters "vrk filter, all letters" filter.letters cat.letters "<=" "of cat" "1.2"
      versus inplace.letters "vrk in place, all letters" inplace.letters cat.letters "of cat"
      target detect.letters "vrk detection, all letters" detect.letters dd.letters "<=" "of dd" "1.5" ;;
    *)
      versus "filter.$key" "vrk filter, $name" "filter.$key" "cat.$key" "of cat"
      versus "inplace.$key" "vrk in place, $name" "inplace.$key" "cat.$key" "of cat"
      versus "detect.$key" "vrk detection, $name" "detect.$key" "dd.$key" "of dd" ;;
  esac
done
versus filter.letters "vrk filter, all letters against pure ASCII" filter.letters filter.ascii "of ASCII"
versus detect.letters "vrk detection, all letters against pure ASCII" detect.letters detect.ascii "of ASCII"
row catpipe "cat through a pipe" "" "" ""
target filterpipe "vrk filter from a pipe" filterpipe catpipe "<=" "of the cat pipe" "1.05"
versus backup "vrk through backup, prose" backup cat.corpus "of cat"
target iconv "iconv filter" iconv filter.corpus ">=" "of vrk" "8"
versus tr "tr filter" tr filter.corpus "of vrk"
versus enca "enca filter" enca filter.corpus "of vrk"
target iconv8 "iconv decoding to UTF-8" iconv8 decode ">=" "of libkorvane" "5"
row detectpart "vrk detection, 32 MiB" "" "" ""
target uchardet "uchardet detection, 32 MiB" uchardet detectpart ">=" "of vrk" "100"
row catone "cat, one 2 KiB file a process" "" "" ""
target detectone "vrk detection, one 2 KiB file a process" detectone catone "<=" "of cat" "1.0"
target convertone "vrk in place, one 2 KiB file a process" convertone catone "<=" "of cat" "1.0"
row catsmall "cat, 10,000 x 2 KiB" "" "" ""
target detectsmall "vrk detection, 10,000 x 2 KiB" detectsmall catsmall "<=" "of cat" "1.0"
target convertsmall "vrk in place, 10,000 x 2 KiB" convertsmall catsmall "<=" "of cat" "1.0"
rss_row() {  # work small large
  [ -n "$2" ] || return 0
  local difference=$(($3 - $2))
  printf '| %s | peak RSS 1 MiB / 1 GiB | %s / %s KiB | %+d KiB | within 100 KiB | %s |\n' \
    "$1" "$2" "$3" "$difference" "$([ "${difference#-}" -le 100 ] && echo yes || echo NO)"
}
rss_row "vrk filter" "${rss_filter_small:-}" "${rss_filter_large:-}"
rss_row "vrk detection" "${rss_detect_small:-}" "${rss_detect_large:-}"
[ -z "${rss_threads:-}" ] || printf '| vrk detection with threads | peak RSS, %s MiB file | %s KiB | | a few MiB | %s |\n' \
  "$mib" "$rss_threads" "$([ "$rss_threads" -le 8192 ] && echo yes || echo NO)"
if [ -x "$korvane" ]; then
  target iconv8 "iconv to UTF-8 against korvane" iconv8 korvanefilter ">=" "of korvane" "5"
  versus korvanefilter "korvane to UTF-8, filter" korvanefilter cat.corpus "of cat"
  # In place the new file is flushed to disk (fsync) before it replaces the old one.
  versus korvaneutf8 "korvane to UTF-8, in place" korvaneutf8 cat.corpus "of cat"
  target korvanedetectsmall "korvane detect -r, 10,000 x 2 KiB" korvanedetectsmall catsmall "<=" \
    "of cat" "2"
  row rgsmall "ripgrep over the same tree" "" "" ""
  row rgsmallone "ripgrep on one thread over the same tree" "" "" ""
  target korvanedetectone "korvane detect -r -j 1, 10,000 x 2 KiB, against ripgrep -j 1" \
    korvanedetectone rgsmallone "<=" "of rg -j 1" "3"
  target korvanedetecttree "korvane detect -r against ripgrep" korvanedetecttree rgsmall "<=" \
    "of rg" "2"
  target korvanedetecttree "korvane detect -r, every core against one" korvanedetecttree \
    korvanedetectone "<=" "of -j 1" "0.2"
  if [ "$convert_threads" -gt 0 ]; then
    row korvaneconvertone "korvane convert -r -j 1 in place, 10,000 x 2 KiB" "" "" ""
    target korvaneconvertsmall "korvane convert -r in place, every core against one" \
      korvaneconvertsmall korvaneconvertone "<=" "of -j 1" "0.25"
  else
    row korvaneconvertone "korvane convert -r in place, 10,000 x 2 KiB, one file at a time" \
      "" "<= 0.25 of -j 1" "NO: no -j"
  fi
  row cpsmall "cp -r of the same tree" "" "" ""
  if "$korvane" help convert | grep -q -e --sync; then
    target korvaneconvertsyncbatch "korvane convert -r in place (--sync=batch, the default) against cp -r" \
      korvaneconvertsyncbatch cpsmall "<=" "of cp -r" "3"
    target korvaneconvertsynceach "korvane convert -r --sync=each against cp -r" \
      korvaneconvertsynceach cpsmall "<=" "of cp -r" "3"
    target korvaneconvertsyncnone "korvane convert -r --sync=none against cp -r" \
      korvaneconvertsyncnone cpsmall "<=" "of cp -r" "1.5"
  fi
  if [ -n "$baseline" ]; then
    row korvanebaseline "the earlier korvane to UTF-8, in place" "" "" ""
    target korvaneutf8 "korvane to UTF-8 in place against the earlier build" korvaneutf8 \
      korvanebaseline "<=" "of the earlier" "1.05"
  fi
  rss_row "korvane filter to UTF-8" "${rss_korvane_small:-}" "${rss_korvane_large:-}"
  [ -z "${rss_repair:-}" ] || printf '| korvane --repair in place | peak RSS, %s KiB mojibake file | %s KiB | | the file + 16 MiB | %s |\n' \
    "$mojibake_kib" "$rss_repair" "$([ "$rss_repair" -le $((mojibake_kib + 16384)) ] && echo yes || echo NO)"
  row trueprocess "true, a process" "" "" ""
  target korvaneversion "korvane --version, a process" korvaneversion trueprocess "<=" "of true" \
    "1.5"
  target korvanedetectfile "korvane detect, one 2 KiB file a process" korvanedetectfile catone \
    "<=" "of cat" "1.5"
  versus korvaneconvertfile "korvane convert --to utf-8, one 2 KiB file in place a process" \
    korvaneconvertfile catone "of cat"
fi
} >"$dir/table.md"
cat "$dir/table.md"
if [ -n "$write_to" ]; then
  # The lines between the markers are the table of this run.
  awk -v table="$dir/table.md" '
    /^<!-- bench\/run.sh table -->$/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /^<!-- end of the bench\/run.sh table -->$/ { skip = 0 }
    !skip' "$write_to" >"$dir/written.md"
  grep -q "^<!-- end of the bench/run.sh table -->$" "$dir/written.md" ||
    { echo "bench: $write_to has no table markers" >&2; exit 2; }
  cp "$dir/written.md" "$write_to"
fi
if [ -x "$korvane" ] && wanted instructions && command -v valgrind >/dev/null; then
  # The same work counted in instructions, against the baselines the test suite holds it to.
  echo
  echo "Instructions (callgrind), against bench/instruction-baselines.txt:"
  "$repo/bench/instructions.sh" "$(dirname "$korvane")" || true
fi
echo
[ "$failures" -eq 0 ] || { echo "bench: $failures check(s) failed" >&2; exit 1; }
