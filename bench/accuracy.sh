#!/usr/bin/env bash
# The verdict's accuracy, measured: builds samples at run time from Debian's Lithuanian texts
# (gimp-help-lt prose, hunspell-lt words) in every member code page, in UTF-8 and ASCII-only,
# and from German, French, Polish and Czech word lists in their own 8-bit charsets (made with
# iconv), then prints a confusion table per sample length (16 to 4096 bytes).
#   bench/accuracy.sh [--check] [--samples N] [BUILD_DIR]
# --check fails when a target is missed; it exits 77 (skipped) when the texts are not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
args=()
build=build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --check|--show) args+=("$1") ;;
    --samples) args+=(--samples "$2"); shift ;;
    *) build="$1" ;;
  esac
  shift
done
tool="$build/korvane_accuracy"
help=/usr/share/gimp/2.0/help/lt
need=("$help" /usr/share/hunspell/lt_LT.dic /usr/share/dict/ngerman /usr/share/dict/french
      /usr/share/dict/polish /usr/share/hunspell/cs_CZ.dic)
for path in "${need[@]}"; do
  if [ ! -e "$path" ]; then
    echo "accuracy: $path is missing (scripts/setup-debian.sh installs it); skipped"
    exit 77
  fi
done
[ -x "$tool" ] || { echo "accuracy: build $tool first" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Plain UTF-8 text: the help pages' prose without markup, and word lists as lines of ten words
# in a fixed shuffled order.
python3 - "$help" "$work" <<'PY'
import html.parser, pathlib, random, re, sys
help_dir, work = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])

class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts, self.skip = [], 0
    def handle_starttag(self, tag, attrs):
        self.skip += tag in ("script", "style")
        if tag in ("p", "br", "li", "div", "h1", "h2", "h3", "tr", "dt", "dd"):
            self.parts.append("\n")
    def handle_endtag(self, tag):
        self.skip -= tag in ("script", "style")
    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)

prose = []
for page in sorted(help_dir.glob("*.html")):
    parser = Text()
    parser.feed(page.read_text(encoding="utf-8", errors="replace"))
    for line in "".join(parser.parts).splitlines():
        line = re.sub(r"\s+", " ", line).strip()
        # The pages are partly untranslated: prose is the lines with Lithuanian letters.
        # Lines with UTF-8 read as Latin-1 in the source (Ã, Â, Ä, C1 controls) are left out.
        if (len(line) > 40 and re.search("[ąčęėįšųūžĄČĘĖĮŠŲŪŽ]", line)
                and not re.search("[\u0080-\u009f\u00c2\u00c3\u00c4]", line)):
            prose.append(line)
(work / "lt-prose.txt").write_text("\r\n".join(prose) + "\r\n", encoding="utf-8")

def words(path, encoding):
    out = []
    for i, line in enumerate(pathlib.Path(path).read_text(encoding=encoding, errors="ignore").splitlines()):
        word = line.split("/")[0].strip()
        if word and not (i == 0 and word.isdigit()):
            out.append(word)
    random.Random(13).shuffle(out)
    return "\n".join(" ".join(out[i:i + 10]) for i in range(0, min(len(out), 200000), 10)) + "\n"

for name, path, encoding in [("lt-words", "/usr/share/hunspell/lt_LT.dic", "iso8859_13"),
                             ("de-words", "/usr/share/dict/ngerman", "utf-8"),
                             ("fr-words", "/usr/share/dict/french", "utf-8"),
                             ("pl-words", "/usr/share/dict/polish", "utf-8"),
                             ("cs-words", "/usr/share/hunspell/cs_CZ.dic", "utf-8")]:
    (work / f"{name}.txt").write_text(words(path, encoding), encoding="utf-8")
PY

sets=()
for text in lt-prose lt-words; do
  for page in CP770 CP771 CP772 CP773 CP774 CP775 ISO-8859-13 WINDOWS-1257 ISO-8859-4; do
    iconv -c -f UTF-8 -t "$page" "$work/$text.txt" > "$work/$text.$page" || true
    sets+=("lt:$page:$work/$text.$page")
  done
  sets+=("utf-8:UTF-8:$work/$text.txt")
  iconv -f UTF-8 -t ASCII//TRANSLIT "$work/$text.txt" > "$work/$text.ascii"
  sets+=("ascii:ASCII:$work/$text.ascii")
done
for foreign in de:ISO-8859-1 fr:ISO-8859-1 pl:ISO-8859-2 pl:CP852 cs:ISO-8859-2 cs:CP852; do
  language="${foreign%%:*}"
  charset="${foreign#*:}"
  iconv -c -f UTF-8 -t "$charset" "$work/$language-words.txt" > "$work/$language.$charset" || true
  sets+=("foreign:$language-$charset:$work/$language.$charset")
done
"$tool" "${args[@]}" "${sets[@]}"
