#!/usr/bin/env bash
# A man page renders without a single warning, on a UTF-8 terminal and on a plain ASCII one,
# at 60, 80 and 100 columns; groff itself, with every warning on, finds nothing to say; and
# mandoc's linter, the other formatter man pages meet, finds nothing either.
set -u
page=$1
status=0
for locale in C.UTF-8 C; do
  for width in 60 80 100; do
    warnings=$(LC_ALL=$locale MANWIDTH=$width MANPAGER=cat man --warnings -l "$page" 2>&1 >/dev/null)
    rc=$?
    if [ $rc -ne 0 ] || [ -n "$warnings" ]; then
      printf 'man -l in %s at %d columns, status %d:\n%s\n' "$locale" "$width" "$rc" "$warnings"
      status=1
    fi
  done
done
warnings=$(groff -man -t -ww -z "$page" 2>&1)
rc=$?
if [ $rc -ne 0 ] || [ -n "$warnings" ]; then
  printf 'groff, status %d:\n%s\n' "$rc" "$warnings"
  status=1
fi
warnings=$(mandoc -Tlint -W style "$page" 2>&1)
rc=$?
if [ $rc -ne 0 ] || [ -n "$warnings" ]; then
  printf 'mandoc -Tlint, status %d:\n%s\n' "$rc" "$warnings"
  status=1
fi
exit $status
