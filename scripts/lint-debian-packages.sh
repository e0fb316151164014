#!/usr/bin/env bash
# Runs lintian, with info and pedantic tags shown, on every Debian package in the folder given;
# fails on an error or warning tag, and on any info or pedantic tag not allowed below.
# Usage: scripts/lint-debian-packages.sh DIR
set -euo pipefail
dir=${1:?usage: $0 DIR}
# Info tags that stay, and why:
#   hardening-no-fortify-functions: built with -D_FORTIFY_SOURCE=2, but every libc call of the
#   program (read, memcpy, memmove, memset, getcwd) writes to a buffer whose size the compiler
#   cannot see (the heap I/O buffer, string storage), so none of them has a checked form.
allowed='hardening-no-fortify-functions'

shopt -s nullglob
debs=("$dir"/*.deb)
if [ ${#debs[@]} -eq 0 ]; then
  echo "no .deb in $dir"
  exit 1
fi
status=0
for deb in "${debs[@]}"; do
  tags=$(lintian --display-info --pedantic --display-experimental --tag-display-limit 0 "$deb" 2>&1 |
    grep -v '^running with root privileges is not recommended!$' || true)
  printf '%s:\n%s\n' "$(basename "$deb")" "${tags:-no tags}"
  while IFS= read -r line; do
    [[ $line =~ ^[A-Z]:\  ]] || continue
    tag=$(sed -E 's/^[A-Z]: [^ ]+: ([^ ]+).*/\1/' <<<"$line")
    case $line in
      [IPX]:*) grep -qxF "$tag" <<<"$allowed" && continue ;;
    esac
    printf 'not allowed: %s\n' "$line"
    status=1
  done <<<"$tags"
done
exit $status
