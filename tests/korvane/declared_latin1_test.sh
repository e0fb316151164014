#!/usr/bin/env bash
# An XML document and a mail message in English whose only bytes above 0x7F are Windows
# typographic quotes („ “, 0x84 and 0x93 in Windows-1252 and Windows-1257), declaring
# iso-8859-1, as Windows programs wrote them: converted to UTF-8 the quotes must stay quotes.
# Read as ISO-8859-1 "as declared" they would become the C1 controls U+0084 and U+0093; a C1
# control is no text, so the declaration is not borne out (an HTML page, where iso-8859-1 means
# Windows-1252, reads them as quotes as declared).
#   tests/korvane/declared_latin1_test.sh KORVANE
set -euo pipefail
korvane="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
body='The „Light and Shadow“ menu holds two groups of filters: the „Light“ ones and the „Shadow“ ones.'
printf '<?xml version="1.0" encoding="%s"?>\n<notes>\n  <p>%s</p>\n</notes>\n' iso-8859-1 "$body" > notes.xml.text
printf '<?xml version="1.0" encoding="%s"?>\n<notes>\n  <p>%s</p>\n</notes>\n' UTF-8 "$body" > notes.xml.want
printf 'From: Ona <ona@example.com>\nSubject: Notes\nMIME-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: 8bit\n\n%s\n' "$body" > notes.eml.text
printf 'From: Ona <ona@example.com>\nSubject: Notes\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n%s\n' "$body" > notes.eml.want
failures=0
for name in notes.xml notes.eml; do
  iconv -f utf-8 -t windows-1257 "$name.text" > "$name"
  "$korvane" convert --to utf-8 "$name" || true
  cmp "$name" "$name.want" || failures=$((failures + 1))
done
exit $((failures > 0))
