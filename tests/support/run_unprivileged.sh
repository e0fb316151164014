#!/usr/bin/env bash
# Runs a test program as the unprivileged user nobody (65534, no supplementary groups), its
# scratch folder one of root's or of another user's (1234), sticky (1777) or not (0777), made
# fresh for the run and given to the test as KORVANE_TEST_FOLDER.
# Usage: run_unprivileged.sh root|root-sticky|other|other-sticky PROGRAM [ARGUMENT...]
# Only root can run a program as another user: run by anyone else, the test is skipped. Listing
# the tests (--gtest_list_tests) runs the program as it is.
set -euo pipefail
kind=$1
shift
for argument in "$@"; do
  if [ "$argument" = --gtest_list_tests ]; then
    exec "$@"
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "[  SKIPPED ] running the test as another user needs root"
  exit 0
fi
case $kind in
  root) owner=0 mode=0777 ;;
  root-sticky) owner=0 mode=1777 ;;
  other) owner=1234 mode=0777 ;;
  other-sticky) owner=1234 mode=1777 ;;
  *) echo "run_unprivileged.sh: unknown kind of folder: $kind" >&2; exit 2 ;;
esac
# The parent is nobody's, for what a test keeps beside its folder (the fault search's log); in
# /tmp, which nobody can reach whatever TMPDIR the caller has.
parent=$(mktemp -d /tmp/korvane-unprivileged.XXXXXX)
trap 'rm -rf "$parent"' EXIT
chown 65534:65534 "$parent"
mkdir "$parent/scratch"
chown "$owner:$owner" "$parent/scratch"
chmod "$mode" "$parent/scratch"
status=0
TMPDIR=$parent KORVANE_TEST_FOLDER=$parent/scratch HOME=$parent \
  setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@" || status=$?
exit $status
