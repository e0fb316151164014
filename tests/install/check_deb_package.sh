#!/usr/bin/env bash
# Builds the Debian package from a build tree, checks its control fields and contents, unpacks
# it into a scratch root and runs the installed program, which must be the one just built.
set -u
cpack=$1 build=$2 work=$3 version=$4 man_page=$5
fail() {
  printf '%s\n' "$@"
  exit 1
}

rm -rf "$work" && mkdir -p "$work" || exit 1
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed:" "$(cat "$work/cpack.log")"
debs=("$work"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "expected one .deb in $work: ${debs[*]}"
fi
deb=${debs[0]}

info=$(dpkg-deb --info "$deb") || fail "dpkg-deb --info failed"
for field in 'Package: korvane' "Version: $version" 'Section: utils' \
  "Architecture: $(dpkg --print-architecture)" \
  'Maintainer: ' 'Description: ' 'Depends: .*libc6'; do
  grep -q "^ $field" <<<"$info" || fail "no '$field' among the control fields:" "$info"
done

contents=$(dpkg-deb --contents "$deb") || fail "dpkg-deb --contents failed"
for entry in '-rwxr-xr-x root/root .* ./usr/bin/vrk' \
  '-rw-r--r-- root/root .* ./usr/share/man/man1/vrk.1.gz' \
  '-rw-r--r-- root/root .* ./usr/share/bash-completion/completions/vrk' \
  '-rw-r--r-- root/root .* ./usr/share/doc/korvane/copyright' \
  '-rw-r--r-- root/root .* ./usr/share/doc/korvane/changelog.gz'; do
  grep -q -- "^$entry\$" <<<"$contents" || fail "no '$entry' in the package:" "$contents"
done

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
"$root/usr/bin/vrk" -? >"$work/usage.out"
status=$?
[ $status -eq 0 ] || fail "the installed vrk -? ended with status $status"
"$build/vrk" -? >"$work/usage.expected"
cmp -s "$work/usage.out" "$work/usage.expected" ||
  fail "the installed vrk -? differs from the built one:" "$(cat -A "$work/usage.out")"
zcat "$root/usr/share/doc/korvane/changelog.gz" | head -n 1 |
  grep -qx "korvane ($version) unstable; urgency=medium" ||
  fail "the changelog does not begin with this version:" "$(zcat "$root/usr/share/doc/korvane/changelog.gz")"

cmp -s "$root/usr/share/bash-completion/completions/vrk" "$build/completion/vrk" ||
  fail "the packaged completion is not the built one"
zcat "$root/usr/share/man/man1/vrk.1.gz" | cmp -s - "$man_page" ||
  fail "the packaged man page is not man/vrk.1"
if ! warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings -l \
  "$root/usr/share/man/man1/vrk.1.gz" 2>&1 >/dev/null) || [ -n "$warnings" ]; then
  fail "the packaged man page renders with warnings:" "$warnings"
fi
