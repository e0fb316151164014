#!/usr/bin/env bash
# The shared library exports exactly the calls the public header declares: no C++ name of the
# core, no symbol of the C++ runtime, and no declared call missing; the calls of 1.0 under the
# symbol version KORVANE_1.0 (that node never changes), the experimental ones under
# KORVANE_EXPERIMENTAL, every later one under KORVANE_1.1; with the soname libkorvane.so.1.
set -u
library=$1 header=$2
listing=$(nm -D --defined-only "$library") || exit 1
exported=$(printf '%s\n' "$listing" | awk '$NF ~ /^korvane_/ {print $NF}' | sort)
nodes='KORVANE_1\.0|KORVANE_1\.1|KORVANE_EXPERIMENTAL'
others=$(printf '%s\n' "$listing" |
  awk -v nodes="^($nodes)(@@($nodes))?\$" '$NF !~ /^korvane_/ && $NF !~ nodes {print $NF}')
calls() { grep -oE '^KORVANE_API [^(]*[ *]korvane_[a-z0-9_]+\(' | grep -oE 'korvane_[a-z0-9_]+\($' | tr -d '(' | sort; }
declared=$(calls <"$header")
[ -n "$declared" ] || { echo "no KORVANE_API call found in $header"; exit 1; }
experimental=$(sed -n '/^#ifdef KORVANE_EXPERIMENTAL/,/^#endif/p' "$header" | calls)
# The ABI of 1.0, which later releases only add to.
first=$(printf '%s\n' korvane_version_number korvane_version_string korvane_status_is_error \
  korvane_status_text korvane_codepage_count korvane_codepage_find korvane_codepage_describe \
  korvane_codepage_unicode korvane_entry_count korvane_entry_find korvane_entry_describe \
  korvane_converter_create korvane_converter_free korvane_converter_reset korvane_convert \
  korvane_converter_error korvane_converter_substitutions korvane_verdict_kind_name \
  korvane_language_name korvane_detect_quick_window korvane_detect korvane_detector_create \
  korvane_detector_free korvane_detector_reset korvane_detector_feed korvane_detector_finish \
  korvane_repair korvane_histogram_clear korvane_histogram_add korvane_report_data \
  korvane_detector_report korvane_report_text korvane_entry_table korvane_entry_translate | sort)
expected=$(for call in $declared; do
  if printf '%s\n' "$experimental" | grep -qx "$call"; then node=KORVANE_EXPERIMENTAL
  elif printf '%s\n' "$first" | grep -qx "$call"; then node=KORVANE_1.0
  else node=KORVANE_1.1; fi
  printf '%s@@%s\n' "$call" "$node"
done | sort)
missing_first=$(comm -23 <(printf '%s\n' "$first") <(printf '%s\n' "$declared"))
status=0
if [ -n "$missing_first" ]; then
  printf 'a call of 1.0 no longer declared:\n%s\n' "$missing_first"
  status=1
fi
extra=$(comm -23 <(printf '%s\n' "$exported") <(printf '%s\n' "$expected"))
missing=$(comm -13 <(printf '%s\n' "$exported") <(printf '%s\n' "$expected"))
if [ -n "$extra" ]; then
  printf 'exported but not declared in the header, or under another version:\n%s\n' "$extra"
  status=1
fi
if [ -n "$missing" ]; then
  printf 'declared in the header but not exported so:\n%s\n' "$missing"
  status=1
fi
if [ -n "$others" ]; then
  printf 'exported beside the C API:\n%s\n' "$others"
  status=1
fi
readelf -d "$library" | grep -q 'SONAME.*\[libkorvane\.so\.1\]' || { echo "no soname libkorvane.so.1"; status=1; }
exit $status
