#!/usr/bin/env bash
# korvane convert --drop-eof and --line-ends on a table of files: the bytes written, the line
# said, and a CR or 0x1A at the boundary of the 64 KiB pieces korvane reads.
#   tests/korvane/dos_leftovers_test.sh KORVANE
set -euo pipefail
korvane="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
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
    echo "FAIL: $name: got $(od -An -c "$name" | tail -c 60)"
    failures=$((failures + 1))
  fi
  if [ "$line" != "$name: $words" ]; then
    echo "FAIL: $name: said '$line', not '$name: $words'"
    failures=$((failures + 1))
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
TABLE

# The filter tidies the same way, a CR held across the pieces it reads.
got="$(printf 'a\r\nb\r\n\x1a' | "$korvane" convert -t utf-8 --drop-eof --line-ends lf - | od -An -c | tr -d ' \n')"
if [ "$got" != 'a\nb\n' ]; then
  echo "FAIL: filter: $got"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "ok: dos leftovers"
exit $((failures > 0))
