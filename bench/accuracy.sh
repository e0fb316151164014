#!/usr/bin/env bash
# The verdict's accuracy, measured: builds samples at run time from Debian's Lithuanian texts
# (gimp-help-lt prose, hunspell-lt words) in every member code page, in UTF-8 and ASCII-only,
# the same prose carrying what tells the members of an entry apart (typographic quotes and
# dashes; formulas, Greek letters and box-drawn tables; Latvian and Polish words; Russian words,
# from hunspell-lv, wpolish and hunspell-ru), and from German, French, Polish and Czech word
# lists in their own 8-bit charsets (made with iconv), then prints a confusion table per sample
# length (16 to 4096 bytes). Then bench/classes.py runs korvane itself over whole files of each
# class an archive holds (web pages, XML, CSS and mail; signed letters, box tables, the members'
# own signs, short notes, each mojibake chain, clean UTF-8 prose), made from the held-out half of
# the texts, with uchardet, enca and chardet beside it (--no-peers leaves them out).
#   bench/accuracy.sh [--check] [--samples N] [--files N] [--no-peers] [BUILD_DIR]
# --check fails when a target is missed (in the classes, a file converted or repaired wrongly);
# it exits 77 (skipped) when the texts are not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
args=()
classes=()
build=build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --check) args+=("$1"); classes+=("$1") ;;
    --show) args+=("$1") ;;
    --samples) args+=(--samples "$2"); shift ;;
    --files) classes+=(--files "$2"); shift ;;
    --no-peers) classes+=("$1") ;;
    *) build="$1" ;;
  esac
  shift
done
tool="$build/korvane_accuracy"
help=/usr/share/gimp/2.0/help/lt
need=("$help" /usr/share/hunspell/lt_LT.dic /usr/share/dict/ngerman /usr/share/dict/french
      /usr/share/dict/polish /usr/share/hunspell/cs_CZ.dic /usr/share/hunspell/lv_LV.dic
      /usr/share/hunspell/ru_RU.dic /usr/share/man/ru/man1 /usr/share/man/pl/man1
      /usr/share/man/de/man1)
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

# The prose again, carrying what the members of an entry differ on, in a fixed random order.
rng = random.Random(13)
def dictionary(path, encoding="utf-8"):
    out = []
    for line in pathlib.Path(path).read_text(encoding=encoding, errors="ignore").splitlines()[1:]:
        word = line.split("/")[0].split()[0] if line.strip() else ""
        if word.isalpha() and word.islower() and len(word) > 3:
            out.append(word)
    return out
lt_words = dictionary("/usr/share/hunspell/lt_LT.dic", "iso8859_13")
lv_words = [w for w in dictionary("/usr/share/hunspell/lv_LV.dic") if re.search("[āēīūļņķģ]", w)]
pl_words = [w for w in dictionary("/usr/share/dict/polish") if re.search("[łśćńóźż]", w)]
ru_words = dictionary("/usr/share/hunspell/ru_RU.dic")

def quoted(line):
    """A phrase of the line between „ and “, and a clause set off by a dash."""
    words = line.split(" ")
    if len(words) > 6:
        i = rng.randrange(len(words) - 3)
        n = rng.randint(1, 3)
        phrase = " ".join(words[i:i + n]).strip(",.:;()")
        if phrase:
            words[i:i + n] = ["\u201e" + phrase + "\u201c"]
    line = " ".join(words)
    return line.replace(", ", " \u2013 ", 1) if rng.random() < 0.5 else line

def formula():
    a, b, c = rng.randint(1, 99), rng.randint(1, 99), rng.randint(2, 9)
    greek = rng.choice("\u03b1\u03c0\u03c3\u03b4\u03a9\u03b5")
    return rng.choice([
        f"Jei x \u2264 {a}, tai y \u2265 {b}, o z \u2248 {c},{a % 10} \u00b1 0,{b % 10}.",
        f"Kampas {greek} = {a}\u00b0, todėl \u221a{c * c} = {c} ir {a} \u00f7 {c} \u2248 {a // c}.",
        f"Sąlyga: {a} \u2264 n \u2264 {a + b}, paklaida \u00b1{c} %, o {greek} \u2248 {b}.",
    ])

def table():
    rows = [(rng.choice(lt_words), str(rng.randint(1, 9999))) for _ in range(3)]
    width = max(len(w) for w, _ in rows) + 2
    line = lambda l, m, r: l + "\u2500" * width + m + "\u2500" * 6 + r
    out = [line("\u250c", "\u252c", "\u2510")]
    for word, number in rows:
        out.append(f"\u2502 {word.ljust(width - 1)}\u2502 {number.rjust(4)} \u2502")
    out.append(line("\u2514", "\u2534", "\u2518"))
    return out

typeset, maths, baltic, russian = [], [], [], []
for k, line in enumerate(prose):
    typeset.append(quoted(line))
    maths.append(line)
    if k % 3 == 0:
        maths.append(formula())
    if k % 7 == 0:
        maths.extend(table())
    baltic.append(line)
    if k % 5 == 0:
        lv = rng.choice(lv_words)
        pl = rng.choice(pl_words)
        baltic.append(rng.choice([f"Latviškai sakoma \u00ab{lv}\u00bb, lenkiškai \u201e{pl}\u201d.",
                                  f"Kaimynai rašo {lv}, o lenkai {pl}; tai O\u2019Brieno žodžiai."]))
    russian.append(line)
    if k % 3 == 0:
        russian.append("Rusiškai: " + " ".join(rng.sample(ru_words, 3)) + ".")
for name, lines in [("lt-typeset", typeset), ("lt-maths", maths), ("lt-baltic", baltic),
                    ("lt-russian", russian)]:
    (work / f"{name}.txt").write_text("\r\n".join(lines) + "\r\n", encoding="utf-8")

# Running text in the other languages: the manual pages in German, Polish and Russian (and
# English), without their markup; Latvian from its word list.
import gzip
def manual_pages(folder, limit):
    lines = []
    for page in sorted(pathlib.Path(folder).glob("man*/*.gz"))[:limit]:
        try:
            text = gzip.decompress(page.read_bytes()).decode("utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        for line in text.splitlines():
            # Markup, and the rows of tables (the pages listing every character of a charset).
            if line.startswith(".") or line.startswith("'") or "\t" in line:
                continue
            line = re.sub(r"\\f[BIRP]|\\\(..|\\[-&|^e]|\\s[-+]?\d|\\", "", line).strip()
            if len(line) > 30:
                lines.append(line)
    rng.shuffle(lines)
    return lines
for name, folder in [("ru-prose", "/usr/share/man/ru"), ("pl-prose", "/usr/share/man/pl"),
                     ("de-prose", "/usr/share/man/de")]:
    (work / f"{name}.txt").write_text("\r\n".join(manual_pages(folder, 4000)) + "\r\n",
                                      encoding="utf-8")
(work / "lv-words.txt").write_text(words("/usr/share/hunspell/lv_LV.dic", "utf-8"),
                                   encoding="utf-8")

# Wrong readings saved as UTF-8: Lithuanian pages read as DOS or Western pages, UTF-8 read as a
# Western or Baltic page (once and twice); characters a reading cannot take are left out first.
import codecs
# A byte the reading leaves undefined becomes the C1 control of its value, as Windows reads it.
codecs.register_error("c1", lambda e: (chr(e.object[e.start]), e.start + 1))
def misread(text, original, reading):
    data = text.encode(original, errors="ignore")
    return data.decode(reading, errors="c1")
lt_text = (work / "lt-prose.txt").read_text(encoding="utf-8")
for name, original, readings in [("cp775-cp437", "cp775", ["cp437"]),
                                 ("cp775-cp850", "cp775", ["cp850"]),
                                 ("cp775-latin1", "cp775", ["latin-1"]),
                                 ("cp1257-cp1252", "cp1257", ["cp1252"]),
                                 ("utf8-latin1", "utf-8", ["latin-1"]),
                                 ("utf8-cp1252", "utf-8", ["cp1252"]),
                                 ("utf8-cp1257", "utf-8", ["cp1257"]),
                                 ("utf8-cp1252-cp1252", "utf-8", ["cp1252", "cp1252"])]:
    text = lt_text
    for reading in readings:
        text = misread(text, original, reading)
        original = "utf-8"
    (work / f"mojibake-{name}.txt").write_text(text, encoding="utf-8")
# The chains through the DOS pages and twice over, and Windows-1257 with Latvian and Polish
# words read as Windows-1252, from the held-out half of the help (an even CRC-32 of the page's
# name, as bench/documents.py splits it).
import zlib
held_out = {page.name for page in help_dir.glob("*.html") if zlib.crc32(page.name.encode()) % 2 == 0}
held = []
for page in sorted(help_dir.glob("*.html")):
    if page.name in held_out:
        parser = Text()
        parser.feed(page.read_text(encoding="utf-8", errors="replace"))
        held.extend(line for line in (re.sub(r"\s+", " ", l).strip()
                                      for l in "".join(parser.parts).splitlines())
                    if len(line) > 40 and re.search("[ąčęėįšųūž]", line)
                    and not re.search("[\u0080-\u009f\u00c2\u00c3\u00c4]", line))
held_baltic = []
for k, line in enumerate(held):
    held_baltic.append(line)
    if k % 3 == 0:
        held_baltic.append(f"Kaimynai rašo „{rng.choice(lv_words)}“, lenkai – „{rng.choice(pl_words)}“.")
for name, source, original, readings in [
        ("held-utf8-cp775", held, "utf-8", ["cp775"]),
        ("held-utf8-cp437", held, "utf-8", ["cp437"]),
        ("held-utf8-cp850", held, "utf-8", ["cp850"]),
        ("held-utf8-cp437-cp437", held, "utf-8", ["cp437", "cp437"]),
        ("held-utf8-cp1257-cp1257", held, "utf-8", ["cp1257", "cp1257"]),
        ("held-baltic-cp1257-cp1252", held_baltic, "cp1257", ["cp1252"])]:
    text = "\r\n".join(source) + "\r\n"
    for reading in readings:
        text = misread(text, original, reading)
        original = "utf-8"
    (work / f"mojibake-{name}.txt").write_text(text, encoding="utf-8")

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
# Each mojibake set with its chain, from its name: mojibake-[held-[baltic-]]A-B[-C].txt.
for file in "$work"/mojibake-*.txt; do
  chain="$(basename "$file" .txt)"
  chain="${chain#mojibake-}"
  chain="${chain#held-}"
  chain="${chain#baltic-}"
  chain="$(sed 's/utf8/utf-8/g; s/latin1/iso-8859-1/g; s/cp125\([0-9]\)/windows-125\1/g; s/-\([a-z]\)/>\1/g' <<<"$chain")"
  sets+=("mojibake:$chain:$file")
done
# Clean UTF-8 with the traps: quotes, dashes, formulas, box drawing, Latvian, Polish, Russian.
for name in lt-typeset lt-maths lt-baltic lt-russian; do
  sets+=("utf-8:UTF-8:$work/$name.txt")
done
# What tells the members apart, in the pages that have it (iconv -c drops what a page lacks).
for text in lt-typeset:CP772,CP774,CP775,ISO-8859-13,WINDOWS-1257 \
            lt-maths:CP770,CP772,CP774,CP775 \
            lt-baltic:CP773,CP775,ISO-8859-13,WINDOWS-1257 \
            lt-russian:CP771,CP772; do
  name="${text%%:*}"
  pages="${text#*:}"
  for page in ${pages//,/ }; do
    iconv -c -f UTF-8 -t "$page" "$work/$name.txt" > "$work/$name.$page" || true
    sets+=("lt:$page:$work/$name.$page")
  done
done
for foreign in de:ISO-8859-1 fr:ISO-8859-1 fr:CP850 pl:ISO-8859-2 pl:CP852 cs:ISO-8859-2 cs:CP852; do
  language="${foreign%%:*}"
  charset="${foreign#*:}"
  iconv -c -f UTF-8 -t "$charset" "$work/$language-words.txt" > "$work/$language-words.$charset" || true
  sets+=("foreign:$charset:$work/$language-words.$charset")
done
# The other languages the verdict names, in each of their pages.
for text in russian:ru-prose:CP866,KOI8-R,WINDOWS-1251,ISO-8859-5 \
            polish:pl-prose:CP852,WINDOWS-1250,ISO-8859-2 \
            german:de-prose:CP850,CP437,WINDOWS-1252,ISO-8859-1 \
            latvian:lv-words:CP775,WINDOWS-1257,ISO-8859-13,ISO-8859-4; do
  language="${text%%:*}"
  rest="${text#*:}"
  name="${rest%%:*}"
  pages="${rest#*:}"
  for page in ${pages//,/ }; do
    iconv -c -f UTF-8 -t "$page" "$work/$name.txt" > "$work/$name.$page" || true
    sets+=("$language:$page:$work/$name.$page")
  done
done
if [ -n "${ACCURACY_SETS:-}" ]; then printf "%s\n" "${sets[@]}" > "$ACCURACY_SETS"; cp -r "$work" "$ACCURACY_SETS.d"; fi
status=0
"$tool" "${args[@]}" "${sets[@]}" || status=$?
echo
echo "Whole files of each class, converted by korvane (bench/classes.py)"
python3 bench/classes.py "${classes[@]}" "$build/korvane" || { code=$?; [ $status -ne 0 ] || status=$code; }
exit $status
