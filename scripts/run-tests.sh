#!/usr/bin/env bash
# Builds and runs every test suite: the formatting check, the release suite, its file tests again
# as an unprivileged user, the Debian package (then lintian on every .deb it makes and the same
# packages built from a git archive), the WebAssembly build with its Node and browser tests, the
# slow tests, clang-tidy, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# each fuzz target for a bounded time, the end-to-end suite and the zip of the Windows build under
# Wine, and the whole suite cross-built for arm64, s390x and i686 under qemu-user.
# Stops at the first failure (one command a line: set -e does not stop inside an && list);
# prints the time of each stage at the end. Every build turns warnings
# into errors (KORVANE_WERROR in the presets).
# Usage: scripts/run-tests.sh [FUZZ_SECONDS]   (default 12 seconds for each fuzz target)
set -euo pipefail
cd "$(dirname "$0")/.."

timings=()
started=$(date +%s)
stage_started=$started
stage_name=
# stage NAME: the commands from here to the next stage are the stage NAME.
stage() {
  end_stage
  stage_name=$1
  stage_started=$(date +%s)
  printf '\n=== %s\n' "$stage_name"
}
end_stage() {
  if [ -n "$stage_name" ]; then
    timings+=("$(printf '%-34s %5d s' "$stage_name" $(($(date +%s) - stage_started)))")
  fi
  stage_name=
}
report_timings() {
  local status=$?
  end_stage
  printf '\n=== Stage times\n'
  printf '%s\n' "${timings[@]}"
  printf '%-34s %5d s\n' total $(($(date +%s) - started))
  [ $status -eq 0 ] || printf 'stopped by a failure (status %d)\n' $status
}
trap report_timings EXIT

stage format
# Formatting: every C++ source as .clang-format has it; any difference fails the run.
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror

stage release
cmake --preset release
cmake --build --preset release
ctest --preset release

stage unprivileged
# The file tests again (the end-to-end suites of both programs and the fault searches) as the
# user nobody, in root's and another user's folders, sticky and not, so that what root's rights
# let pass is seen; a test that needs root says so and is skipped. Run as root, as CI runs.
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the unprivileged stage needs root to run the tests as nobody" >&2
  exit 1
fi
# A checkout in a private folder (root's home, 0700) is made searchable for nobody alone, for this
# stage, through an ACL entry on each folder above it that nobody cannot search (or, on a file
# system without ACLs, the search bit for others); each folder is put back as it was afterwards.
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
acls=$(mktemp)
modes=()
IFS=/ read -ra parts <<<"${PWD#/}"
folder=
for part in "${parts[@]}"; do
  folder=$folder/$part
  if ! "${as_nobody[@]}" test -x "$folder"; then
    acl=$(getfacl --absolute-names -p "$folder")
    if setfacl -m u:65534:x "$folder" 2>/dev/null; then
      printf '%s\n\n' "$acl" >>"$acls"
    else
      modes+=("$(stat -c %a "$folder")" "$folder")
      chmod o+x "$folder"
    fi
  fi
done
status=0
if ! "${as_nobody[@]}" test -x build/release/korvane; then
  echo "nobody (65534) cannot reach $PWD/build/release" >&2
  status=1
else
  ctest --preset unprivileged || status=$?
fi
[ ! -s "$acls" ] || setfacl --restore="$acls"
rm -f "$acls"
for ((i = 0; i < ${#modes[@]}; i += 2)); do
  chmod "${modes[i]}" "${modes[i + 1]}"
done
[ $status -eq 0 ] || exit $status

stage "Debian package and lintian"
# The Debian packages, left in build/release (the suite has already installed and run one).
cpack --preset release
scripts/lint-debian-packages.sh build/release
# The same packages from the source as `git archive` gives it, built under umask 0002.
tests/install/check_deb_from_archive.sh build/release

stage web
# The library in WebAssembly with the page's zip, the npm package's tests (against iconv, the
# release build's korvane and its Python module) and the page's in headless Chromium.
cmake --preset wasm
cmake --build --preset wasm
cpack --preset web
(cd web && npm ci --no-audit --no-fund && node --test test/*.test.mjs)

stage slow
# Counts past 2^31 and offsets past 4 GiB, left out of the release preset.
ctest --preset slow

stage clang-tidy
# The repository's .clang-tidy, every finding an error, on each source the release build compiles.
run-clang-tidy -p build/release -quiet -j 8 "^$PWD/(src|tests|bench)/"

stage asan
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

stage fuzz
scripts/run-fuzzers.sh "${1:-12}"

stage "Windows build, zip and Wine"
# Cross-compiled; its end-to-end suite and its zip run under Wine.
cmake --preset windows
cmake --build --preset windows
cpack --preset windows
cmake --preset wine
cmake --build --preset wine
ctest --preset wine

# Other architectures, cross-compiled: the portable word kernels (arm64), big-endian (s390x),
# 32-bit size_t with 64-bit file offsets (i686), each with its slow tests.
for arch in aarch64 s390x i686; do
  stage "$arch under qemu-user"
  cmake --preset "$arch"
  cmake --build --preset "$arch"
  ctest --preset "$arch"
done
end_stage
