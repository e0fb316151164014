# shellcheck shell=bash
# Sourced by the tests of the bash completions, after `complete_with` is set to the completion
# function under test (_vrk, _korvane) and `failures` to 0.

# check EXPECTED WORD...: the proposals for the last word of the command line WORD..., sorted
# and on one line, are EXPECTED; a miss is printed (after `mode`, where set) and counted.
check() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  "$complete_with"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
  if [ "$got" != "$expected" ]; then
    printf '%s"%s" proposes "%s", expected "%s"\n' "${mode:+$mode: }" "$*" "$got" "$expected"
    failures=$((failures + 1))
  fi
}
