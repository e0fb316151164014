#!/usr/bin/env bash
# Builds the Debian packages from a build tree (korvane, libkorvane1, libkorvane-dev and, when
# the Python module is built, python3-korvane), checks their control fields and contents, unpacks
# them into one scratch root and uses what was installed there: vrk, which must be the one just
# built; the C example, built against the root's header and library through pkg-config and run
# on the sample; the Python module. libkorvane1 must carry shlibs, symbols and the ldconfig
# trigger, and no maintainer script.
set -u
cpack=$1 build=$2 work=$3 version=$4 man_page=$5 source=$6 libdir=$7 with_python=$8
# shellcheck source=SCRIPTDIR/package_check.sh
source "${BASH_SOURCE[0]%/*}/package_check.sh" || exit 1

pack "$cpack" "$build" DEB "$work"
arch=$(dpkg --print-architecture)
packages=(korvane libkorvane1 libkorvane-dev)
[ "$with_python" = ON ] && packages+=(python3-korvane)
debs=("$work"/*.deb)
[ ${#debs[@]} -eq ${#packages[@]} ] || fail "expected ${#packages[@]} .deb files in $work: ${debs[*]}"

# check_fields PACKAGE FIELD-PATTERN...
check_fields() {
  local package=$1 info
  shift
  info=$(dpkg-deb --info "$work/${package}_${version}_$arch.deb") ||
    fail "no ${package}_${version}_$arch.deb in $work"
  for field in "Package: $package" "Version: $version" "Architecture: $arch" 'Maintainer: ' \
    'Description: ' "$@"; do
    grep -q "^ $field" <<<"$info" || fail "$package: no '$field' among the control fields:" "$info"
  done
}
# check_contents PACKAGE ENTRY-PATTERN...: the package holds these, its copyright and its
# changelog, no more.
check_contents() {
  local package=$1 contents files
  shift
  contents=$(dpkg-deb --contents "$work/${package}_${version}_$arch.deb") ||
    fail "dpkg-deb --contents failed on $package"
  set -- "$@" "-rw-r--r-- root/root .* ./usr/share/doc/$package/copyright" \
    "-rw-r--r-- root/root .* ./usr/share/doc/$package/changelog.gz"
  for entry in "$@"; do
    grep -q -- "^$entry\$" <<<"$contents" || fail "$package: no '$entry' in the package:" "$contents"
  done
  files=$(grep -vc '^d' <<<"$contents")
  [ "$files" -eq $# ] || fail "$package holds $files files, expected $#:" "$contents"
}

library="libkorvane1 (= $version)"
check_fields korvane 'Section: utils' 'Depends: .*libc6'
programs=('-rwxr-xr-x root/root .* ./usr/bin/vrk'
  '-rw-r--r-- root/root .* ./usr/share/man/man1/vrk.1.gz'
  '-rw-r--r-- root/root .* ./usr/share/bash-completion/completions/vrk')
# korvane, built where CLI11 and nlohmann-json are installed.
if [ -x "$build/korvane" ]; then
  programs+=('-rwxr-xr-x root/root .* ./usr/bin/korvane'
    '-rw-r--r-- root/root .* ./usr/share/man/man1/korvane.1.gz'
    '-rw-r--r-- root/root .* ./usr/share/bash-completion/completions/korvane')
fi
check_contents korvane "${programs[@]}"
check_fields libkorvane1 'Section: libs'
check_contents libkorvane1 "-rw-r--r-- root/root .* ./usr/$libdir/libkorvane.so.$version" \
  "lrwxrwxrwx root/root .* ./usr/$libdir/libkorvane.so.1 -> libkorvane.so.$version"
# The library's control files: shlibs, symbols with every call, the ldconfig trigger and no
# maintainer script.
control=$work/libkorvane1.control
mkdir -p "$control" || exit 1
dpkg-deb --control "$work/libkorvane1_${version}_$arch.deb" "$control" ||
  fail "dpkg-deb --control failed on libkorvane1"
[ "$(ls "$control")" = "$(printf '%s\n' control md5sums shlibs symbols triggers)" ] ||
  fail "libkorvane1: control files" "$(ls "$control")"
[ "$(cat "$control/shlibs")" = "libkorvane 1 libkorvane1 (>= $version)" ] ||
  fail "libkorvane1: shlibs is '$(cat "$control/shlibs")'"
[ "$(cat "$control/triggers")" = "activate-noawait ldconfig" ] || fail "libkorvane1: no ldconfig trigger"
head -n 2 "$control/symbols" | cmp -s - <(printf '%s\n' 'libkorvane.so.1 libkorvane1 #MINVER#' \
  '* Build-Depends-Package: libkorvane-dev') || fail "libkorvane1: symbols begins:" "$(head -n 2 "$control/symbols")"
# Each call is there from the release of its version node on.
grep -q "^ korvane_version_string@KORVANE_1.0 1.0.0\$" "$control/symbols" ||
  fail "libkorvane1: korvane_version_string is not among the symbols from 1.0.0"
grep -q "^ korvane_plan_for@KORVANE_1.1 1.1.0\$" "$control/symbols" ||
  fail "libkorvane1: korvane_plan_for is not among the symbols from 1.1.0"
check_fields libkorvane-dev 'Section: libdevel' "Depends: .*${library//[()]/.}"
headers=()
for header in "$source"/include/korvane/*; do
  headers+=("-rw-r--r-- root/root .* ./usr/include/korvane/$(basename "$header")")
done
check_contents libkorvane-dev "${headers[@]}" \
  '-rw-r--r-- root/root .* ./usr/share/man/man3/libkorvane.3.gz' \
  "-rw-r--r-- root/root .* ./usr/$libdir/libkorvane.a" \
  "lrwxrwxrwx root/root .* ./usr/$libdir/libkorvane.so -> libkorvane.so.1" \
  "-rw-r--r-- root/root .* ./usr/$libdir/pkgconfig/korvane.pc" \
  "-rw-r--r-- root/root .* ./usr/$libdir/cmake/Korvane/KorvaneConfig.cmake" \
  "-rw-r--r-- root/root .* ./usr/$libdir/cmake/Korvane/KorvaneConfigVersion.cmake" \
  "-rw-r--r-- root/root .* ./usr/$libdir/cmake/Korvane/KorvaneTargets.cmake" \
  "-rw-r--r-- root/root .* ./usr/$libdir/cmake/Korvane/KorvaneTargets-[a-z]*.cmake"
if [ "$with_python" = ON ]; then
  check_fields python3-korvane 'Section: python' "Depends: .*${library//[()]/.}" \
    'Depends: .*python3 (>= 3'
  check_contents python3-korvane \
    '-rw-r--r-- root/root .* ./usr/lib/python3/dist-packages/korvane/__init__.py' \
    '-rw-r--r-- root/root .* ./usr/lib/python3/dist-packages/korvane/__init__.pyi' \
    '-rw-r--r-- root/root .* ./usr/lib/python3/dist-packages/korvane/py.typed' \
    '-rw-r--r-- root/root .* ./usr/lib/python3/dist-packages/korvane/_native\.cpython-.*\.so'
fi

root=$work/root
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed on $deb"
done
"$root/usr/bin/vrk" -? >"$work/usage.out"
status=$?
[ $status -eq 0 ] || fail "the installed vrk -? ended with status $status"
"$build/vrk" -? >"$work/usage.expected"
cmp -s "$work/usage.out" "$work/usage.expected" ||
  fail "the installed vrk -? differs from the built one:" "$(cat -A "$work/usage.out")"
for package in "${packages[@]}"; do
  changelog=$root/usr/share/doc/$package/changelog.gz
  zcat "$changelog" | head -n 1 | grep -qx "$package ($version) unstable; urgency=medium" ||
    fail "the changelog of $package does not begin with this version:" "$(zcat "$changelog")"
done

if [ -x "$build/korvane" ]; then
  "$root/usr/bin/korvane" --version | cmp -s - <(printf 'korvane %s\n' "$version") ||
    fail "the installed korvane --version does not give this version"
fi
cmp -s "$root/usr/share/bash-completion/completions/vrk" "$build/completion/vrk" ||
  fail "the packaged completion is not the built one"
zcat "$root/usr/share/man/man1/vrk.1.gz" | cmp -s - "$man_page" ||
  fail "the packaged man page is not man/vrk.1"
if ! warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings -l \
  "$root/usr/share/man/man1/vrk.1.gz" 2>&1 >/dev/null) || [ -n "$warnings" ]; then
  fail "the packaged man page renders with warnings:" "$warnings"
fi

# The C example against the root, as if it were /: pkg-config puts the root before its paths.
sample=$source/samples/laiskas-775.txt
iconv -f CP775 -t UTF-8 "$sample" >"$work/expected.txt" || fail "iconv failed"
export PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root/usr/$libdir/pkgconfig
read -ra flags <<<"$(pkg-config --cflags --libs korvane)" || fail "pkg-config finds no korvane"
read -ra extra <<<"${KORVANE_EXAMPLE_FLAGS:-}"
cc "${extra[@]}" -std=c99 -Wall -Werror "$source/examples/to_utf8.c" "${flags[@]}" -o "$work/to_utf8" \
  >"$work/cc.log" 2>&1 || fail "the C example does not build:" "$(cat "$work/cc.log")"
verdict=$(LD_LIBRARY_PATH=$root/usr/$libdir "$work/to_utf8" "$sample" "$work/out.txt") ||
  fail "the C example failed: $verdict"
grep -q ": cp775 " <<<"$verdict" || fail "the C example printed: $verdict"
cmp -s "$work/out.txt" "$work/expected.txt" || fail "the C example wrote other UTF-8 than iconv"

if [ "$with_python" = ON ]; then
  # A sanitizer build's module needs the sanitizer's runtime first in the interpreter, with the
  # C++ runtime whose exceptions it intercepts.
  preload=
  [[ ${extra[*]} =~ -fsanitize=[^\ ]*address ]] &&
    preload=$(c++ -print-file-name=libasan.so):$(c++ -print-file-name=libstdc++.so)
  verdict=$(cd "$work" && PYTHONPATH=$root/usr/lib/python3/dist-packages LD_PRELOAD=$preload \
    ASAN_OPTIONS=detect_leaks=0 \
    LD_LIBRARY_PATH=$root/usr/$libdir PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c \
    'import sys, korvane; print(korvane.__file__); print(korvane.detect(open(sys.argv[1], "rb").read()))' \
    "$sample") || fail "the installed Python module failed: $verdict"
  [ "$(head -n 1 <<<"$verdict")" = "$root/usr/lib/python3/dist-packages/korvane/__init__.py" ] ||
    fail "python imported another korvane: $verdict"
  grep -q '^CP775 ' <<<"$(tail -n 1 <<<"$verdict")" || fail "the Python module printed: $verdict"
fi
