# shellcheck shell=bash
# What the package checks share, sourced by them.

fail() {
  printf '%s\n' "$@"
  exit 1
}

# pack CPACK BUILD GENERATOR WORK [FOLDER...]: the packages of the build tree, made by CPack with
# the generator into WORK, emptied first (with the folders inside it made).
pack() {
  local cpack=$1 build=$2 generator=$3 work=$4 folder
  shift 4
  rm -rf "$work" && mkdir -p "$work" || exit 1
  for folder in "$@"; do
    mkdir -p "$work/$folder" || exit 1
  done
  "$cpack" --config "$build/CPackConfig.cmake" -G "$generator" -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed:" "$(cat "$work/cpack.log")"
}
