#!/usr/bin/env bash
# Windows-1257 read as Windows-1252 and saved as UTF-8, where Windows-1257 and ISO-8859-13 read
# the text alike but for a sign or two: --repair must give back the signs (™, „ “, –), never the
# C1 controls ISO-8859-13 has at those bytes. Today both files are named "iso-8859-13 read as
# windows-1252" and repaired to U+0099, U+0084, U+0093 and U+0096: silently wrong. One has a
# lone ™ in its first line; the other its quotes and dash only after its first 2 KiB. Disabled in
# tests/korvane/CMakeLists.txt until the chain is chosen so.
#   tests/korvane/repair_signs_test.sh KORVANE
set -euo pipefail
korvane="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
line="Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus."
{ printf 'Adobe RGB (1998)™ spalvų gama\r\n'; for _ in $(seq 10); do printf '%s\r\n' "$line"; done; } > trademark.want
{ for _ in $(seq 40); do printf '%s\r\n' "$line"; done; printf 'Meniu „Rodymas“ – čia.\r\n'; } > late.want
failures=0
for name in trademark late; do
  iconv -f utf-8 -t windows-1257 "$name.want" | iconv -f windows-1252 -t utf-8 > "$name.txt"
  "$korvane" convert --repair --to utf-8 "$name.txt"
  cmp "$name.txt" "$name.want" || failures=$((failures + 1))
done
exit $((failures > 0))
