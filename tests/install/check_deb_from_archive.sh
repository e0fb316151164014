#!/usr/bin/env bash
# The Debian packages do not depend on the checkout they are built from: the source as
# `git archive` gives it (the usual tarball, files at mode 0664), unpacked and built under umask
# 0002, must give packages with the same files, modes, owners and link targets as the build tree
# given, and be lintian-clean. The archive holds the working tree's tracked files as they are now
# (`git stash create`), so uncommitted changes are compared too.
# Usage: tests/install/check_deb_from_archive.sh BUILD_TREE [WORK_DIR]
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD_TREE [WORK_DIR]}")
work=${2:-$build/deb-from-archive}
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
  printf '%s\n' "$@"
  exit 1
}

rm -rf "$work" && mkdir -p "$work/source" "$work/archive-debs" "$work/tree-debs"
work=$(realpath "$work")
tree=$(git -C "$source" stash create)
umask 0002
git -C "$source" archive --format=tar "${tree:-HEAD}" | tar -x -C "$work/source"
[ "$(stat -c %a "$work/source/LICENSE")" = 664 ] || fail "the archive did not give LICENSE mode 0664"

# The packages need no tests; the preset's other settings stay as CI has them.
(cd "$work/source" && cmake --preset release -DKORVANE_BUILD_TESTS=OFF >"$work/configure.log" &&
  cmake --build --preset release >"$work/build.log") ||
  fail "the build from the archive failed:" "$(tail -n 30 "$work/configure.log" "$work/build.log")"
cpack --config "$work/source/build/release/CPackConfig.cmake" -G DEB -B "$work/archive-debs" \
  >"$work/archive-cpack.log" 2>&1 || fail "cpack failed on the archive's build"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/tree-debs" >"$work/tree-cpack.log" 2>&1 ||
  fail "cpack failed on $build"
for log in "$work"/*-cpack.log; do
  ! grep -i -B2 -A4 'warning' "$log" || fail "cpack warned in $log"
done

# listing DEB: mode, owner and path (with a link's target) of every entry, and the control files.
listing() {
  dpkg-deb --contents "$1" | awk '{ $3 = $4 = $5 = ""; print }'
  dpkg-deb --ctrl-tarfile "$1" | tar -tv | awk '{ print $1, $2, $6 }'
}
names() { (cd "$1" && ls -- *.deb); }
[ "$(names "$work/archive-debs")" = "$(names "$work/tree-debs")" ] ||
  fail "the archive gives" "$(names "$work/archive-debs")" "the build tree gives" "$(names "$work/tree-debs")"
for deb in "$work"/tree-debs/*.deb; do
  name=$(basename "$deb")
  diff <(listing "$deb") <(listing "$work/archive-debs/$name") ||
    fail "$name differs between the build tree (<) and the archive (>)"
done

if command -v lintian >/dev/null; then
  "$source/scripts/lint-debian-packages.sh" "$work/archive-debs"
fi
echo "the packages built from the archive are the build tree's: $(names "$work/tree-debs" | tr '\n' ' ')"
