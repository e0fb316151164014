#!/usr/bin/env bash
# The man page renders without a single warning, on a UTF-8 terminal and on a plain ASCII one,
# and groff itself, with every warning on, finds nothing to say.
set -u
page=$1
status=0
for locale in C.UTF-8 C; do
  warnings=$(LC_ALL=$locale MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" 2>&1 >/dev/null)
  rc=$?
  if [ $rc -ne 0 ] || [ -n "$warnings" ]; then
    printf 'man -l in %s, status %d:\n%s\n' "$locale" "$rc" "$warnings"
    status=1
  fi
done
warnings=$(groff -man -t -ww -z "$page" 2>&1)
rc=$?
if [ $rc -ne 0 ] || [ -n "$warnings" ]; then
  printf 'groff, status %d:\n%s\n' "$rc" "$warnings"
  status=1
fi
exit $status
