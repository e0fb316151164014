#!/usr/bin/env bash
# Windows-1257 read as Windows-1252, whose first 2 KiB hold only the letters the Baltic pages
# share and whose typographic quotes and dash come later: --repair must give back the quotes
# („ “ –), not the C1 controls that ISO-8859-13 has at those bytes. Today the chain is named as
# iso-8859-13 read as windows-1252 and the repair writes U+0084, U+0093 and U+0096: silently
# wrong. Disabled in tests/korvane/CMakeLists.txt until the chain is chosen on what the whole
# file holds.
#   tests/korvane/repair_late_signs_test.sh KORVANE
set -euo pipefail
korvane="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
line="Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus."
for _ in $(seq 40); do printf '%s\r\n' "$line"; done > want.txt
printf 'Meniu „Rodymas“ – čia.\r\n' >> want.txt
iconv -f utf-8 -t windows-1257 want.txt | iconv -f windows-1252 -t utf-8 > file.txt
"$korvane" convert --repair --to utf-8 file.txt
cmp file.txt want.txt
