#!/usr/bin/env bash
# The README's sessions are what the programs print: the quick start's last command, run on the
# samples, and the opening's conversion of a folder of them, compared with the blocks that show
# their output.
# Usage: check_readme.sh README KORVANE SAMPLES WORK_DIR
set -u
readme=$1 korvane=$(realpath "$2") samples=$3 work=$4
fail() {
  printf '%s\n' "$@"
  exit 1
}
rm -rf "$work" && mkdir -p "$work/letters" || exit 1

# output LINE: the lines of the block that follows the block holding the line LINE.
output() {
  awk -v line="$1" 'state == 0 && $0 == line { state = 1; next }
    state > 0 && /^```/ { if (++state == 4) exit; next }
    state == 3 { print }' "$readme"
}

command=$(grep -m 1 '^scripts/setup-debian.sh && ' "$readme") || fail "no quick start command"
last=${command##*&& }
[ "$last" = 'build/release/korvane detect samples/*' ] || fail "the quick start ends with: $last"
expected=$(output "$command")
actual=$(cd "$(dirname "$samples")" && "$korvane" detect samples/*)
[ "$actual" = "$expected" ] || fail "the quick start prints:" "$actual" "the README shows:" "$expected"

cp "$samples"/* "$work/letters/" || exit 1
session=$(awk '/^```$/ && !started { started = 1; next } started && /^```$/ { exit } started' "$readme")
expected=$(sed -n '2,/^\$ /p' <<<"$session" | sed '$d')
actual=$(cd "$work" && "$korvane" convert -r --to utf-8 -b .orig letters)
[ "$(head -n 1 <<<"$session")" = '$ korvane convert -r --to utf-8 -b .orig letters' ] ||
  fail "the opening session begins: $(head -n 1 <<<"$session")"
[ "$actual" = "$expected" ] || fail "the conversion prints:" "$actual" "the README shows:" "$expected"
[ "$(head -n 1 "$work/letters/pasaka-771.txt")" = "$(tail -n 1 <<<"$session")" ] ||
  fail "the converted tale begins: $(head -n 1 "$work/letters/pasaka-771.txt")"
