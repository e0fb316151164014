#!/usr/bin/env bash
# The README's sessions are what the programs print: the quick start's last command, run on the
# samples, the opening's conversion of a folder of them, and the sessions of the section on
# korvane, run on a tree made of them, compared with the blocks that show their output; and the
# section's synopsis of each command names every option of the command's --help.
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

# The synopsis of each command names every option its --help lists, by its short or long name.
synopsis=$(awk '/^## korvane: / { in_section = 1 } in_section && /^```$/ { if (++fence == 2) exit; next }
  in_section && fence == 1 { print }' "$readme")
for command in detect convert charsets; do
  # The synopsis lines of COMMAND: its own line and the indented ones that continue it.
  lines=$(awk -v command="$command" '$1 == "korvane" { mine = ($2 == command) } mine' <<<"$synopsis")
  [ -n "$lines" ] || fail "the README has no synopsis of korvane $command"
  help=$("$korvane" "$command" --help) || fail "korvane $command --help failed"
  options=$(sed -n 's/^  \(-[^ ]*\).*/\1/p' <<<"$help" | sed 's/:.*//') || exit 1
  [ -n "$options" ] || fail "korvane $command --help lists no options"
  for names in $options; do
    [ "$names" = "-h,--help" ] && continue
    found=
    for name in ${names//,/ }; do
      grep -Eq -- "(^|[[ |])$name([] |]|$)" <<<"$lines" && found=1
    done
    [ -n "$found" ] || fail "the README's synopsis of korvane $command lacks $names"
  done
done

# The sessions of the section, run on a tree made of the samples: each "$ korvane ..." line
# prints what follows it up to the next "$ " line.
rm -rf "$work/session" && mkdir -p "$work/session/archive/1998" "$work/session/archive/2003" \
  "$work/session/notes" || exit 1
cp "$samples/laiskas-775.txt" "$work/session/archive/1998/laiskas.txt" &&
  cp "$samples/kvietimas-1257.txt" "$work/session/archive/2003/kvietimas.txt" &&
  cp "$samples/sarasas-utf8.txt" "$work/session/archive/2003/sarasas.txt" &&
  printf 'MZ\0\0\1' >"$work/session/archive/2003/zaidimas.exe" &&
  printf 'Read me first.\n' >"$work/session/archive/readme.txt" || exit 1
# A short note in CP775, "Šiandien ąžuolas žalias.", whose words only CP775 makes; and a code
# whose two letters make no word in any page.
printf '\xbeiandien \xd0\xd8uolas \xd8alias.\n' >"$work/session/notes/pastaba.txt" &&
  printf 'Kodas: QX\xd0\xd8 7.\n' >"$work/session/notes/kodas.txt" || exit 1
sessions=$(awk '/^## korvane: / { in_section = 1; next } in_section && /^## / { exit }
  in_section && /^```/ { inside = !inside; next } in_section && inside { print }' "$readme")
count=0
while IFS= read -r line; do
  case $line in
    '$ korvane '*)
      expected=$(awk -v line="$line" 'found && /^\$ / { exit } found { print }
        $0 == line { found = 1 }' <<<"$sessions")
      read -r -a words <<<"${line#'$ korvane '}"
      actual=$(cd "$work/session" && "$korvane" "${words[@]}")
      [ "$actual" = "$expected" ] || fail "$line prints:" "$actual" "the README shows:" "$expected"
      count=$((count + 1))
      ;;
  esac
done <<<"$sessions"
[ "$count" -ge 4 ] || fail "the section on korvane shows $count sessions"
