#!/usr/bin/env bash
# korvane convert --drop-eof and --line-ends on a table of files: the bytes written, the line
# said, and a CR or 0x1A at the boundary of the 64 KiB pieces korvane reads.
#   tests/korvane/dos_leftovers_test.sh KORVANE
set -euo pipefail
korvane="$1"
# shellcheck source=SCRIPTDIR/scratch.sh
source "${BASH_SOURCE[0]%/*}/scratch.sh"
# A piece of 64 KiB less one byte, so the byte after it ends the first piece.
filler="$(head -c 65535 /dev/zero | tr '\0' 'x')"

# name | input (printf) | options | expected output (printf) | expected words after "NAME: "
while IFS='|' read -r name input options want words; do
  input="${input//FILL/$filler}"
  want="${want//FILL/$filler}"
  printf "$input" > "$name"
  # shellcheck disable=SC2086
  line="$("$korvane" convert -t utf-8 $options "$name" || true)"
  if ! cmp -s "$name" <(printf "$want"); then
    fail "$name: got $(od -An -c "$name" | tail -c 60)"
  fi
  if [ "$line" != "$name: $words" ]; then
    fail "$name: said '$line', not '$name: $words'"
  fi
done <<'TABLE'
keep|a\r\nb\r\n\x1a||a\r\nb\r\n\x1a|ascii, nothing to change
lf|a\r\nb\r\nc|--line-ends lf|a\nb\nc|ascii, 2 line ends set to lf
lone-cr|a\rb\r\n\r|--line-ends lf|a\rb\n\r|ascii, 1 line end set to lf
crlf|a\nb\r\nc\n|--line-ends crlf|a\r\nb\r\nc\r\n|ascii, 2 line ends set to crlf
keep-named|a\r\nb\n|--line-ends keep|a\r\nb\n|ascii, nothing to change
eof|a\r\n\x1a|--drop-eof|a\r\n|ascii, end-of-file mark dropped
eof-inside|a\x1ab\n|--drop-eof|a\x1ab\n|ascii, nothing to change
eof-and-lf|a\r\nb\r\n\x1a|--drop-eof --line-ends lf|a\nb\n|ascii, 2 line ends set to lf, end-of-file mark dropped
cr-at-piece-end|FILL\r\nz\r\n|--line-ends lf|FILL\nz\n|ascii, 2 line ends set to lf
eof-at-piece-end|FILL\x1az|--drop-eof|FILL\x1az|ascii, nothing to change
converted|\xd8\xd0sys\r\n\x1a|-f cp775 --drop-eof --line-ends lf|\xc5\xbe\xc4\x85sys\n|cp775 -> utf-8, 1 line end set to lf, end-of-file mark dropped
utf8-already|\xc5\xbe\r\n|--line-ends lf|\xc5\xbe\n|already utf-8, 1 line end set to lf
utf8-tidy-already|\xc5\xbe\n|--line-ends lf|\xc5\xbe\n|already utf-8
detected-eof-inside|\xbeiandien \xd8\xd0sys skrenda \xd4 pietus, o v\xd3jas \xd7\xd8ia.\x1a\r\nper e\xd8er\xd0 ir laukus.\r\n\x1a|--drop-eof|\xc5\xa0iandien \xc5\xbe\xc4\x85sys skrenda \xc4\xaf pietus, o v\xc4\x97jas \xc5\xab\xc5\xbeia.\x1a\r\nper e\xc5\xbeer\xc4\x85 ir laukus.\r\n|cp775 -> utf-8, end-of-file mark dropped
detected-eof-kept|\xbeiandien \xd8\xd0sys skrenda \xd4 pietus, o v\xd3jas \xd7\xd8ia.\x1a\r\nper e\xd8er\xd0 ir laukus.\r\n\x1a||\xc5\xa0iandien \xc5\xbe\xc4\x85sys skrenda \xc4\xaf pietus, o v\xc4\x97jas \xc5\xab\xc5\xbeia.\x1a\r\nper e\xc5\xbeer\xc4\x85 ir laukus.\r\n\x1a|cp775 -> utf-8
detected-crlf|\xbeiandien \xd8\xd0sys skrenda \xd4 pietus, o v\xd3jas \xd7\xd8ia.\nper e\xd8er\xd0 ir laukus.\n|--line-ends crlf|\xc5\xa0iandien \xc5\xbe\xc4\x85sys skrenda \xc4\xaf pietus, o v\xc4\x97jas \xc5\xab\xc5\xbeia.\r\nper e\xc5\xbeer\xc4\x85 ir laukus.\r\n|cp775 -> utf-8, 2 line ends set to crlf
detected-lf|\xbeiandien \xd8\xd0sys skrenda \xd4 pietus, o v\xd3jas \xd7\xd8ia.\r\nper e\xd8er\xd0 ir laukus.\r\n\x1a|--line-ends lf|\xc5\xa0iandien \xc5\xbe\xc4\x85sys skrenda \xc4\xaf pietus, o v\xc4\x97jas \xc5\xab\xc5\xbeia.\nper e\xc5\xbeer\xc4\x85 ir laukus.\n\x1a|cp775 -> utf-8, 2 line ends set to lf
TABLE

# With a backup, the backup is the file as it was, mark and CR LF kept, and only the converted
# file is tidied.
printf '\xbeiandien \xd8\xd0sys skrenda \xd4 pietus, o v\xd3jas \xd7\xd8ia.\x1a\r\nper e\xd8er\xd0 ir laukus.\r\n\x1a' > backed.txt
cp backed.txt backed.before
line="$("$korvane" convert -t utf-8 -b .orig --drop-eof --line-ends lf backed.txt)"
[ "$line" = "backed.txt: cp775 -> utf-8, 2 line ends set to lf, end-of-file mark dropped" ] ||
  fail "backed.txt: said '$line'"
cmp -s backed.txt.orig backed.before || fail "backed.txt.orig is not the file as it was"
cmp -s backed.txt <(printf '\xc5\xa0iandien \xc5\xbe\xc4\x85sys skrenda \xc4\xaf pietus, o v\xc4\x97jas \xc5\xab\xc5\xbeia.\x1a\nper e\xc5\xbeer\xc4\x85 ir laukus.\n') || fail "backed.txt: got $(od -An -c backed.txt | tail -c 60)"

# The filter tidies the same way, a CR held across the pieces it reads.
got="$(printf 'a\r\nb\r\n\x1a' | "$korvane" convert -t utf-8 --drop-eof --line-ends lf - | od -An -c | tr -d ' \n')"
if [ "$got" != 'a\nb\n' ]; then
  fail "filter: $got"
fi
[ "$failures" -eq 0 ] && echo "ok: dos leftovers"
exit $((failures > 0))
