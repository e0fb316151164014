#!/usr/bin/env bash
# Packs the Windows build into its zip with CPack, checks the zip's name and contents (the
# programs, korvane.dll with its header and import library, a README and the licence, the texts
# with CR LF line ends), unpacks it and runs the unpacked vrk.exe under Wine: its usage screen
# must be the host build's, byte for byte. korvane.dll needs only Windows' own DLLs and exports
# only the calls of the C API.
set -u
cpack=$1 windows_build=$2 work=$3 version=$4 wine=$5 host_vrk=$6 licence=$7 objdump=$8
shift 8
programs=(vrk.exe "$@")  # the programs the zip holds besides vrk.exe come last
# shellcheck source=SCRIPTDIR/package_check.sh
source "${BASH_SOURCE[0]%/*}/package_check.sh" || exit 1

pack "$cpack" "$windows_build" ZIP "$work" unpacked
zip=$work/korvane-$version-win64.zip
[ -f "$zip" ] || fail "no $(basename "$zip") in $work:" "$(ls "$work")"

(cd "$work/unpacked" && cmake -E tar xf "$zip") || fail "the zip does not unpack"
folder=korvane-$version-win64
listing=$(cd "$work/unpacked" && find . -type f | sort)
expected=$(for file in LICENSE.txt README.txt include/korvane/korvane.h include/korvane/korvane.hpp korvane.dll \
  lib/libkorvane.dll.a "${programs[@]}"; do printf './%s/%s\n' "$folder" "$file"; done | sort)
[ "$listing" = "$expected" ] || fail "the zip holds:" "$listing" "expected:" "$expected"

for text in README.txt LICENSE.txt; do
  file=$work/unpacked/$folder/$text
  [ -s "$file" ] || fail "$text is empty"
  # Every line ends CR LF: no LF without a CR before it, and a line end at the end.
  if grep -q $'[^\r]$' "$file" || grep -q '^$' "$file" || [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" != '\r\n' ]; then
    fail "$text has line ends other than CR LF"
  fi
done
grep -q "^Korvane $version for Windows" "$work/unpacked/$folder/README.txt" ||
  fail "README.txt does not name Korvane $version"
for program in "${programs[@]}"; do
  grep -q "^  ${program%.exe} " "$work/unpacked/$folder/README.txt" ||
    fail "README.txt shows no command line of $program"
done
tr -d '\r' <"$work/unpacked/$folder/LICENSE.txt" | cmp -s - "$licence" ||
  fail "LICENSE.txt is not the licence with CR LF line ends"

"$wine" "$work/unpacked/$folder/vrk.exe" -? </dev/null >"$work/usage.out" 2>"$work/usage.err"
status=$?
[ $status -eq 0 ] || fail "vrk.exe -? under Wine ended with status $status:" "$(cat "$work/usage.err")"
"$host_vrk" -? >"$work/usage.expected"
cmp -s "$work/usage.out" "$work/usage.expected" ||
  fail "vrk.exe -? differs from the host build's usage screen:" "$(cat -A "$work/usage.out")"

dll=$work/unpacked/$folder/korvane.dll
headers=$("$objdump" -p "$dll") || fail "objdump cannot read korvane.dll"
imports=$(grep 'DLL Name:' <<<"$headers" | grep -viE 'DLL Name: (kernel32|msvcrt)\.dll$')
[ -z "$imports" ] || fail "korvane.dll needs more than Windows' own DLLs:" "$imports"
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | awk '/^\t\[/ {print $NF}')
grep -q '^korvane_version_string$' <<<"$exports" || fail "korvane.dll exports no korvane_version_string"
others=$(grep -v '^korvane_' <<<"$exports")
[ -z "$others" ] || fail "korvane.dll exports more than the C API:" "$others"
