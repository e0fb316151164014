#!/usr/bin/env bash
# Writes SIZE bytes of Lithuanian text in CP775 to OUT, the same bytes on every run and without
# network: prose from Debian's gimp-help-lt pages (lines with three letters or more) or hunspell-lt word list when installed, kept to
# ASCII and the 18 national letters; otherwise words drawn by a fixed-seed generator.
# Usage: bench/make_corpus.sh SIZE OUT   (SIZE in bytes)
set -euo pipefail
size=$1
out=$2
seed="$out.seed.txt"

gimp=/usr/share/gimp/2.0/help/lt
dic=/usr/share/hunspell/lt_LT.dic
letters='\x{104}\x{10C}\x{118}\x{116}\x{12E}\x{160}\x{172}\x{16A}\x{17D}\x{105}\x{10D}\x{119}\x{117}\x{12F}\x{161}\x{173}\x{16B}\x{17E}'
keep="perl -CSD -pe 's/[^\\t\\n\\x20-\\x7E$letters]//g'"

if [ -d "$gimp" ]; then
  find "$gimp" -name '*.html' -print0 | LC_ALL=C sort -z | xargs -0 cat |
    perl -0777 -pe 's/<script.*?<\/script>//gs; s/<[^>]*>//gs; s/&nbsp;/ /g; s/&[a-z]+;//g; s/^[ \t]+//mg; s/\n{2,}/\n/g' |
    eval "$keep" | perl -CSD -ne "print if (() = /[$letters]/g) >= 3" >"$seed"
elif [ -f "$dic" ]; then
  # Dictionary words (affix flags cut off) in lines of twelve.
  charset=$(sed -n 's/^SET *//p' "${dic%.dic}.aff" | tr -d '\r')
  tail -n +2 "$dic" | cut -d/ -f1 | iconv -f "${charset:-UTF-8}" -t UTF-8 | eval "$keep" | paste -d' ' - - - - - - - - - - - - >"$seed"
else
  # Syllables drawn by a linear congruential generator with a fixed seed.
  awk -v n=4000000 'BEGIN {
    split("ka la ma na pa ra sa ta va ja ži ša ča ąs ęs ės įs ūs ųs au ie uo ai ei", s, " ");
    x = 20261222; line = "";
    for (i = 0; i < n; i++) {
      x = (x * 1103515245 + 12345) % 2147483648; w = s[1 + int(x / 65536) % 25];
      x = (x * 1103515245 + 12345) % 2147483648; w = w s[1 + int(x / 65536) % 25];
      line = line w ((i % 12 == 11) ? "\n" : " ");
      if (i % 12 == 11) { printf "%s", line; line = "" }
    } }' >"$seed"
fi

iconv -f UTF-8 -t CP775 "$seed" >"$seed.775"
rm -f "$seed"
# Repeat the seed text until SIZE bytes, in doubling steps.
cp "$seed.775" "$out"
while [ "$(stat -c %s "$out")" -lt "$size" ]; do
  cat "$out" "$out" >"$out.tmp" && mv "$out.tmp" "$out"
done
truncate -s "$size" "$out"
rm -f "$seed.775"
