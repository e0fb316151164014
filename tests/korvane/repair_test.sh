#!/usr/bin/env bash
# korvane convert --repair on mojibake made with iconv here: each chain of wrong readings comes
# back byte for byte (with a backup, and not at all in a dry run), a file whose reverse is not
# exact is named and left, clean UTF-8 with the characters such readings make is never touched,
# and without --repair nothing changes.
#   tests/korvane/repair_test.sh KORVANE
set -euo pipefail
korvane="$1"
# shellcheck source=SCRIPTDIR/scratch.sh
source "${BASH_SOURCE[0]%/*}/scratch.sh"

# The legacy pages' text; the text read as a Windows page avoids the letters whose UTF-8 holds a
# byte that page leaves undefined (č, š, Ę, quotes), which iconv would not read.
line_a="Žąsys skrenda į pietus, o vėjas ūžia. Čia šiaurės pusėje „gražūs” ąžuolai ir ėglės. "
line_b="Žąsys skrenda į pietus, o vėjas ūžia. Ąžuolai ir ėglės auga prie ežero, žuvys plaukia. "
printf '%s\r\n' "$line_a$line_a" "$line_a" "$line_a$line_a" > a.orig
printf '%s\n' "$line_b$line_b" "$line_b" "$line_b$line_b" > b.orig
# Lithuanian quoting Latvian and Polish, for the chains through Windows-1257 and the DOS pages.
line_c="Rytą Jonas sutiko kaimyną iš Rygos, kuris tarė: „Labdien, kā jums klājas? Šodien ir ļoti \
jauka diena.“ Agnieszka atsakė: „Dzień dobry, dziękuję.“ Vėliau visi ėjo prie ežero. "
printf '%s\n' "$line_c$line_c" "$line_c" "$line_c$line_c" > c.orig
# Signs the two Baltic readings tell apart (™ is 0x99 in Windows-1257, a control in
# ISO-8859-13): once in the first line, and quotes and a dash only past what the verdict reads.
{ printf 'Adobe RGB (1998)™ spalvų gama\r\n'; for _ in $(seq 10); do printf '%s\r\n' "$line_b"; done; } > d.orig
{ for _ in $(seq 40); do printf '%s\r\n' "$line_b"; done; printf 'Meniu „Rodymas“ – čia.\r\n'; } > e.orig

mkdir mojibake clean
# name | original | the readings, each an iconv pipeline step
while IFS='|' read -r name original steps; do
  eval "$steps" < "$original.orig" > "mojibake/$name.txt"
  cp "$original.orig" "mojibake/$name.want"
done <<'TABLE'
cp775-as-cp437|a|iconv -f utf-8 -t cp775 | iconv -f cp437 -t utf-8
cp775-as-cp850|a|iconv -f utf-8 -t cp775 | iconv -f cp850 -t utf-8
cp1257-as-cp1252|a|iconv -f utf-8 -t windows-1257 | iconv -f windows-1252 -t utf-8
iso8859-13-as-latin1|a|iconv -f utf-8 -t iso-8859-13 | iconv -f latin1 -t utf-8
cp775-as-latin1|a|iconv -f utf-8 -t cp775 | iconv -f latin1 -t utf-8
utf8-as-latin1|b|iconv -f latin1 -t utf-8
utf8-as-cp1252|b|iconv -f windows-1252 -t utf-8
utf8-as-cp1257|b|iconv -f windows-1257 -t utf-8
utf8-as-latin1-twice|b|iconv -f latin1 -t utf-8 | iconv -f latin1 -t utf-8
utf8-as-cp1252-then-latin1|b|iconv -f windows-1252 -t utf-8 | iconv -f latin1 -t utf-8
cp1257-as-cp1252-neighbours|c|iconv -f utf-8 -t windows-1257 | iconv -f windows-1252 -t utf-8
utf8-as-cp775|c|iconv -f cp775 -t utf-8
utf8-as-cp437|c|iconv -f cp437 -t utf-8
utf8-as-cp850|c|iconv -f cp850 -t utf-8
utf8-as-cp775-then-cp437|c|iconv -f cp775 -t utf-8 | iconv -f cp437 -t utf-8
utf8-as-cp437-twice|c|iconv -f cp437 -t utf-8 | iconv -f cp437 -t utf-8
utf8-as-cp850-then-latin1|c|iconv -f cp850 -t utf-8 | iconv -f latin1 -t utf-8
cp1257-as-cp1252-sign|d|iconv -f utf-8 -t windows-1257 | iconv -f windows-1252 -t utf-8
cp1257-as-cp1252-late-signs|e|iconv -f utf-8 -t windows-1257 | iconv -f windows-1252 -t utf-8
TABLE

# Lossy: the reading lost a byte (U+FFFD) after the part the verdict looks at.
{
  for _ in $(seq 40); do printf '%s\n' "$line_a"; done | iconv -f utf-8 -t cp775 | iconv -f cp437 -t utf-8
  printf 'pabaiga \xef\xbf\xbd\n'
} > lossy.txt
cp lossy.txt lossy.before

# Clean UTF-8 with what wrong readings make: quotes, dashes, box drawing, math, Latvian and
# German names.
cat > clean/prose.txt <<'TEXT'
„Šiandien – gražus rytas“, – tarė Jonas. Vėliau atvyko Jānis Bērziņš iš Rīgos ir Jürgen Größ iš
Miuncheno; jie kalbėjo apie ąžuolus, žąsis ir ūkį.
TEXT
cat > clean/table.txt <<'TEXT'
┌──────────┬───────┐
│ Miestas  │ Kiekis│
├──────────┼───────┤
│ Kaunas   │  1 200│
│ Šiauliai │    845│
└──────────┴───────┘
TEXT
cat > clean/math.txt <<'TEXT'
Jei x ≤ 5 ir y ≥ 2, tai ∑ x·y ± 3 × 4 ÷ 2 ≈ 17,5 °C; žr. § 3, „Ąžuolyno“ ataskaitą — 2 psl.
TEXT
printf 'Müller, Straße, Ķegums, Ļaudona, Ņikita, Čiurlionis, Žemaitė.\n' > clean/names.txt
cp c.orig clean/neighbours.txt
cp -r clean clean.before

# Without --repair nothing changes.
cp mojibake/cp775-as-cp437.txt plain.txt
cp plain.txt plain.before
"$korvane" convert -t utf-8 plain.txt > plain.log || true
cmp -s plain.txt plain.before || fail "without --repair the file changed"
grep -qx 'plain.txt: mojibake (valid UTF-8 that is cp775 read as cp437 and saved again), not converted; repair it with korvane convert --repair (add -n to see it first)' plain.log ||
  fail "without --repair: $(cat plain.log)"

# A dry run writes nothing and says what it would do.
"$korvane" convert --repair -n -t utf-8 mojibake/cp775-as-cp437.txt > dry.log
cmp -s mojibake/cp775-as-cp437.txt plain.before || fail "the dry run changed the file"
grep -qx 'mojibake/cp775-as-cp437.txt: mojibake (cp775 read as cp437), repaired (dry run)' dry.log ||
  fail "dry run: $(cat dry.log)"

cp -r mojibake before
"$korvane" convert --repair -b .orig -t utf-8 mojibake/*.txt > repair.log
for want in mojibake/*.want; do
  file="${want%.want}.txt"
  cmp -s "$file" "$want" || fail "$file is not the original: $(grep -F "$file" repair.log)"
  cmp -s "$file.orig" "before/${file#mojibake/}" || fail "$file: the backup is not the file as it was"
  grep -q "^$file: mojibake (.*), repaired$" repair.log || fail "$file: $(grep -F "$file" repair.log)"
done

"$korvane" convert --repair --json -t utf-8 lossy.txt > lossy.log || true
cmp -s lossy.txt lossy.before || fail "the lossy file changed"
grep -q '"action":"left".*"message":"mojibake (cp775 read as cp437), not repaired: a character no reading could have made (bytes were lost), left as it is".*"repaired":null' lossy.log ||
  fail "lossy: $(cat lossy.log)"

"$korvane" convert --repair -r -t utf-8 clean > clean.log
diff -r clean clean.before > /dev/null || fail "clean UTF-8 changed"
if grep -v ': already utf-8$' clean.log; then
  fail "clean UTF-8 was not left as utf-8"
fi

# The record of a repair names the chain undone.
cp before/utf8-as-latin1-twice.txt twice.txt
"$korvane" convert --repair --json -t utf-8 twice.txt > twice.log
grep -q '"action":"converted".*"repaired":\["utf-8","iso-8859-1","iso-8859-1"\]' twice.log ||
  fail "json: $(cat twice.log)"
cmp -s twice.txt b.orig || fail "twice.txt is not the original"

# Files of some MiB are repaired a piece at a time, to the same bytes; a layer whose undoing
# fails late outranks one whose check fails early, as when the whole file is undone at once
# (a lone U+00C3 leaves a lone C3 after one Latin-1 layer; U+FFFD has no byte in Latin-1).
for _ in $(seq 9000); do printf '%s\n' "$line_b$line_b$line_b"; done > long.orig
iconv -f latin1 -t utf-8 long.orig | iconv -f latin1 -t utf-8 > long.txt
{ cat long.txt; printf 'x \xc3\x83 y\n'; cat long.txt; printf 'z \xef\xbf\xbd\n'; } > late.txt
cp late.txt late.before
"$korvane" convert --repair -t utf-8 long.txt late.txt > long.log || true
cmp -s long.txt long.orig || fail "a long file is not the original: $(cat long.log)"
cmp -s late.txt late.before || fail "the file failing late changed"
grep -qx 'late.txt: mojibake (utf-8 read as iso-8859-1 read as iso-8859-1), not repaired: a character no reading could have made (bytes were lost), left as it is' long.log ||
  fail "late failures: $(cat long.log)"

[ "$failures" -eq 0 ] && echo "ok: repair"
exit $((failures > 0))
