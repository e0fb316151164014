#!/usr/bin/env bash
# The bash completion against a table of command lines: the proposals for the last word, in a
# plain bash and again with the bash-completion library loaded, whose _filedir it then uses.
set -u
export LC_ALL=C
completion=$(realpath "$1")
support=$(realpath "${BASH_SOURCE[0]%/*}/../support")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch notes.txt notes.bak laiskas.txt
mkdir letters

failures=0
complete_with=_vrk
# shellcheck source=SCRIPTDIR/../support/completion_check.sh
source "$support/completion_check.sh" || exit 1

cases() {
  check '-c -q' vrk -
  check 'laiskas.txt letters' vrk l
  check 'notes.bak notes.txt' vrk -q no
  check 'laiskas.txt' vrk notes.txt -c la
  # The source charset: never ascii.
  check 'lat4 lat6 lat7 latin-4 latin-6 latin-7' vrk -c lat
  check '770 771 772 773 774 775' vrk -c 77
  check '' vrk -c as
  check 'kbl' vrk -c k
  # The target charset: ascii too.
  check 'ascii' vrk -c 775 as
  check 'iso-8859-10 iso-8859-13 iso-8859-4' vrk -c 775 iso
  check 'baltic-rim brim' vrk -c kbl b
  # The backup option, its extension, and the files.
  check '-b' vrk -c 775 lat7 -
  check 'notes.bak notes.txt' vrk -c 775 lat7 no
  check '' vrk -c 775 lat7 -b ''
  check '' vrk -c 775 lat7 -b .b
  check 'notes.bak notes.txt' vrk -c 775 lat7 -b .bak no
  check 'notes.bak notes.txt' vrk -c 775 lat7 notes.txt no
}

mode='plain bash'
# shellcheck source=/dev/null
source "$completion" || exit 1
cases

library=/usr/share/bash-completion/bash_completion
if [ -r "$library" ]; then
  mode='with bash-completion'
  # shellcheck source=/dev/null
  source "$library"
  # shellcheck source=/dev/null
  source "$completion"
  declare -F _filedir >/dev/null || { echo "$library defines no _filedir"; exit 1; }
  cases
fi
[ $failures -eq 0 ]
