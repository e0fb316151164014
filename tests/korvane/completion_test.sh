#!/usr/bin/env bash
# The korvane bash completion against a table of command lines, and its charset names against
# the ones the program lists.
# Usage: completion_test.sh COMPLETION KORVANE
set -u
export LC_ALL=C
completion=$(realpath "$1")
support=$(realpath "${BASH_SOURCE[0]%/*}/../support")
korvane=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch notes.txt laiskas.txt
# shellcheck source=/dev/null
source "$completion"

failures=0
complete_with=_korvane
# shellcheck source=SCRIPTDIR/../support/completion_check.sh
source "$support/completion_check.sh" || exit 1

check 'charsets convert' korvane c
check 'detect' korvane d
check '--json' korvane detect --j
# Every ISO page the program lists, the five of 1.0 among them.
iso_pages=$("$korvane" charsets | cut -f1 | grep '^iso-' | sort | paste -sd ' ')
for page in iso-8859-1 iso-8859-13 iso-8859-2 iso-8859-4 iso-8859-5; do
  case " $iso_pages " in
    *" $page "*) ;;
    *) printf 'korvane charsets lists no %s: "%s"\n' "$page" "$iso_pages"; failures=$((failures + 1)) ;;
  esac
done
check "$iso_pages" korvane convert --to iso
check 'auto' korvane convert --to utf-8 --from a
check 'cp770 cp771 cp772 cp773 cp774 cp775' korvane convert --from cp77
check '' korvane convert -b .o
check '--substitute' korvane convert --to utf-8 --su
check 'laiskas.txt' korvane convert --to utf-8 la
check 'convert' korvane help con
check 'cp775' korvane convert -t cp775
check '' korvane detect -j 1
check '--json' korvane charsets --j
check '--names --names-from' korvane convert --to utf-8 --na
check 'cp775' korvane convert --names-from cp775

listed=$("$korvane" charsets | cut -f1 | paste -sd ' ')
if [ "$listed" != "$_korvane_charsets" ]; then
  printf 'completion charsets "%s", korvane charsets "%s"\n' "$_korvane_charsets" "$listed"
  failures=$((failures + 1))
fi
echo "$((15 + 1 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
