#!/usr/bin/env bash
# Mojibake whose chain korvane names wrongly today, each repaired by --repair into other text
# that it reports as repaired: silently wrong. Disabled in tests/korvane/CMakeLists.txt until the
# chain is chosen on what the readings make of the words and signs.
#  - A few lines of CP775 read as CP850 holding only ė and Š: named "iso-8859-13 read as
#    windows-1252", repaired to "vĖliavos" and "„is", a capital inside a word and a quote for a
#    letter.
#  - UTF-8 read as CP850 whose one ž is the only letter CP437 and CP850 read otherwise ("┼¥"):
#    named "utf-8 read as cp437" and repaired to "bruoŝus", a letter Lithuanian has not.
#   tests/korvane/repair_chain_test.sh KORVANE
set -euo pipefail
korvane="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
line="Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus."
printf '%s\r\n' "Mokytoja parodė mokiniams senus paveikslus ir paaiškino jų ypatingus bruožus." > one.want
for _ in $(seq 4); do printf '%s\r\n' "Vėliau visi ėjo į muziejaus kiemą, kur augo didelės liepos ir šlamėjo lapai."; done >> one.want
printf '4.2. Rodyti vėliavos spalvas\r\n4.2. Rodyti vėliavos spalvas\r\nŠis langas yra matomas tik tada, kai yra vėliava.\r\n' > few.want
failures=0
# name | original page | the page it was read as
while IFS='|' read -r name page reading; do
  iconv -f utf-8 -t "$page" "$name.want" | iconv -f "$reading" -t utf-8 > "$name.txt"
  "$korvane" convert --repair --to utf-8 "$name.txt"
  cmp "$name.txt" "$name.want" || failures=$((failures + 1))
done <<'TABLE'
few|cp775|cp850
one|utf-8|cp850
TABLE
exit $((failures > 0))
