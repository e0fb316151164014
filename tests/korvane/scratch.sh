# shellcheck shell=bash
# Sourced by the shell tests of korvane: a scratch folder, entered now and removed on exit, and a
# count of the failures `fail` reports.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
