#!/usr/bin/env bash
# The WebAssembly build against the native library, decoding 64 MiB of CP775 Lithuanian text
# to UTF-8 in the process (bench/wasm_decode.mjs in Node, korvane_decode_rate natively: the same
# loop, each the median of five passes), run in turn five times; the ratio is taken pair by pair
# so the machine's drift moves both sides, and its median printed.
# Needs the release and the wasm builds. Usage: bench/wasm_speed.sh [SIZE_MIB]
set -euo pipefail
cd "$(dirname "$0")/.."
size_mib=${1:-64}
package=$PWD/build/wasm/web/package
decoder=$PWD/build/release/korvane_decode_rate
for needed in "$package/korvane.mjs" "$decoder"; do
  [ -e "$needed" ] || { echo "wasm_speed.sh: $needed is missing: build the wasm and release presets" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Lines of our own in CP775, repeated to the size: letters, punctuation and box drawing.
printf '%s\r\n' "Šiandien žąsys skrido virš ežero, o vaikai čiuožė ledu ir juokėsi." \
  "„Ūkininkų“ susirinkimas - rytoj, 10 val.; Įstaigos archyve rasta senų laiškų." \
  "║ Mokykla ║ šventė jubiliejų: mokiniai dainavo, o mokytojai šoko polką. ║" |
  iconv -f UTF-8 -t CP775 > "$scratch/line"
while [ "$(stat -c %s "$scratch/line")" -lt $((1 << 20)) ]; do
  cat "$scratch/line" "$scratch/line" > "$scratch/twice"
  mv "$scratch/twice" "$scratch/line"
done
for _ in $(seq "$size_mib"); do cat "$scratch/line"; done > "$scratch/input"
truncate -s $((size_mib << 20)) "$scratch/input"

echo "== $size_mib MiB of CP775 to UTF-8, MiB/s: WebAssembly in Node, native, the ratio"
ratios=()
for _ in 1 2 3 4 5; do
  wasm=$(node bench/wasm_decode.mjs "$package" cp775 "$scratch/input" | cut -d' ' -f1)
  native=$("$decoder" cp775 "$scratch/input" | cut -d' ' -f1)
  ratio=$(awk -v a="$wasm" -v b="$native" 'BEGIN { printf "%.2f", a / b }')
  ratios+=("$ratio")
  printf '%8s %8s %6s\n' "$wasm" "$native" "$ratio"
done
printf 'median ratio %s (WebAssembly / native)\n' "$(printf '%s\n' "${ratios[@]}" | sort -n | sed -n 3p)"
