#!/usr/bin/env bash
# A mixed archive made at run time from Debian's texts, as old folders hold them: Lithuanian
# prose in each member page at 30 bytes to 8 KiB (CR LF lines, some with a DOS end-of-file
# mark), UTF-8 and ASCII files, Russian, Polish, German and Latvian text in their DOS, Windows
# and ISO pages. korvane convert -r --to utf-8 must leave no file silently wrong (each file it
# converts is what iconv makes of it), convert at least 97% of the Lithuanian files and 80% of
# the other languages' right, and leave the rest untouched; UTF-8 files that are wrong readings
# of other bytes stay as they are, named as mojibake, and a second run with --repair brings each
# back to its original text, byte for byte. Exits 77 when the texts are missing.
#   tests/korvane/archive_test.sh KORVANE
set -euo pipefail
korvane="$1"
for path in /usr/share/gimp/2.0/help/lt /usr/share/man/ru/man1 /usr/share/man/pl/man1 \
            /usr/share/man/de/man1 /usr/share/hunspell/lv_LV.dic; do
  if [ ! -e "$path" ]; then
    echo "archive: $path is missing (scripts/setup-debian.sh --all installs it); skipped"
    exit 77
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import gzip, html.parser, pathlib, random, re, sys

work = pathlib.Path(sys.argv[1])
archive, expected = work / "archive", work / "expected"
rng = random.Random(19)

class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []
    def handle_starttag(self, tag, attrs):
        self.parts.append("\n")
    def handle_data(self, data):
        self.parts.append(data)

def lithuanian():
    lines = []
    for page in sorted(pathlib.Path("/usr/share/gimp/2.0/help/lt").glob("*.html"))[::7]:
        parser = Text()
        parser.feed(page.read_text(encoding="utf-8", errors="replace"))
        for line in "".join(parser.parts).splitlines():
            line = re.sub(r"\s+", " ", line).strip()
            # Lines with signs beside the letters (×, ©, °, «», quotes, dashes) are kept, as
            # real files hold them; what a page cannot encode is dropped when it is written.
            if len(line) > 30 and re.search("[ąčęėįšųūž]", line):
                lines.append(line)
    return lines

def manual(folder):
    lines = []
    for page in sorted(pathlib.Path(folder).glob("man*/*.gz"))[:400]:
        try:
            text = gzip.decompress(page.read_bytes()).decode("utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        for line in text.splitlines():
            if line.startswith((".", "'")) or "\t" in line or "\\" in line:
                continue
            if len(line.strip()) > 30:
                lines.append(line.strip())
    return lines

def latvian():
    words = [w.split("/")[0] for w in pathlib.Path(
        "/usr/share/hunspell/lv_LV.dic").read_text(encoding="utf-8").splitlines()[1:]]
    words = [w for w in words if w.isalpha()]
    rng.shuffle(words)
    return [" ".join(words[i:i + 9]) + "." for i in range(0, 20000, 9)]

def text_of(lines, size):
    start = rng.randrange(max(1, len(lines) - 200))
    out = ""
    for line in lines[start:]:
        if len(out.encode()) >= size:
            break
        out += line + "\r\n"
    return out

def write(name, text, charset, dos_end=False):
    data = text.encode(charset, errors="ignore")
    if dos_end:
        data += b"\x1a"
    (archive / name).parent.mkdir(parents=True, exist_ok=True)
    (archive / name).write_bytes(data)
    decoded = data.decode(charset)
    (expected / name).parent.mkdir(parents=True, exist_ok=True)
    (expected / name).write_bytes(decoded.encode("utf-8"))

lt = lithuanian()
short_lines = []
for line in lt:
    cut = ""
    for word in line.split(" "):
        if len(cut) + len(word) + 1 > 30:
            break
        cut = (cut + " " + word).strip()
    if len(cut) >= 24 and len(re.findall("[ąčęėįšųūžĄČĘĖĮŠŲŪŽ]", cut)) >= 3:
        short_lines.append(cut)
pages = ["cp770", "cp771", "cp772", "cp773", "cp774", "cp775", "iso8859_13", "cp1257",
         "iso8859_4"]
import codecs
for i in range(135):
    page = pages[i % len(pages)]
    size = [30, 300, 1000, 4000, 8000][i % 5]
    if size == 30:
        # a line of about 30 bytes with three letters above 0x7F or more
        text = rng.choice(short_lines) + "\r\n"
    else:
        text = text_of(lt, size)
    try:
        codecs.lookup(page)
        write(f"lt/{page}/{i}.txt", text, page, dos_end=i % 7 == 0)  # Ctrl-Z kept as it is
    except LookupError:
        # the pages Python lacks: made by iconv below from UTF-8
        (work / "iconv").mkdir(exist_ok=True)
        (work / "iconv" / f"{page}--{i}.txt").write_text(text, encoding="utf-8")
others = [("ru", manual("/usr/share/man/ru"), ["cp866", "koi8_r", "cp1251", "iso8859_5"]),
          ("pl", manual("/usr/share/man/pl"), ["cp852", "cp1250", "iso8859_2"]),
          ("de", manual("/usr/share/man/de"), ["cp850", "cp437", "cp1252", "latin_1"]),
          ("lv", latvian(), ["cp775", "cp1257", "iso8859_13"])]
for language, lines, charsets in others:
    for k in range(8):
        charset = charsets[k % len(charsets)]
        write(f"{language}/{charset}/{k}.txt", text_of(lines, [1000, 3000, 8000][k % 3]), charset)
write("plain/utf8.txt", text_of(lt, 2000), "utf-8")
# Wrong readings saved as UTF-8: left as they are (the expected bytes are the file's own) and
# named as mojibake with their chain.
import codecs
codecs.register_error("c1", lambda e: (chr(e.object[e.start]), e.start + 1))
for k, (original, reading) in enumerate([("cp775", "cp437"), ("cp775", "cp850"),
                                         ("cp1257", "cp1252"), ("cp775", "latin-1"),
                                         ("utf-8", "latin-1"), ("utf-8", "cp1252"),
                                         ("utf-8", "cp1257")]):
    clean = text_of(lt, 2000).encode(original, errors="ignore")
    text = clean.decode(reading, errors="c1")
    (archive / "mojibake").mkdir(parents=True, exist_ok=True)
    (archive / "mojibake" / f"{k}.txt").write_text(text, encoding="utf-8")
    (expected / "mojibake").mkdir(parents=True, exist_ok=True)
    (expected / "mojibake" / f"{k}.txt").write_text(text, encoding="utf-8")
    (work / "repaired").mkdir(parents=True, exist_ok=True)
    (work / "repaired" / f"{k}.txt").write_bytes(clean.decode(original).encode("utf-8"))
write("plain/ascii.txt", "Labas rytas\r\n" * 40, "ascii")
PY

# The pages Python lacks, with iconv.
if [ -d "$work/iconv" ]; then
  for file in "$work"/iconv/*.txt; do
    base="$(basename "$file" .txt)"
    page="${base%%--*}"
    index="${base#*--}"
    mkdir -p "$work/archive/lt/$page" "$work/expected/lt/$page"
    iconv -c -f UTF-8 -t "$page" "$file" > "$work/archive/lt/$page/$index.txt"
    iconv -f "$page" -t UTF-8 "$work/archive/lt/$page/$index.txt" > "$work/expected/lt/$page/$index.txt"
  done
fi
cp -r "$work/archive" "$work/before"
"$korvane" convert -r --to utf-8 "$work/archive" > "$work/log" || true
cp -r "$work/archive/mojibake" "$work/unrepaired"
"$korvane" convert -r --repair --to utf-8 "$work/unrepaired" > "$work/repair-log" || true

python3 - "$work" <<'PY'
import pathlib, sys
work = pathlib.Path(sys.argv[1])
right = {"lt": [0, 0], "other": [0, 0], "mojibake": [0, 0]}
log = (work / "log").read_text(encoding="utf-8", errors="replace")
named = sum(1 for line in log.splitlines() if "/mojibake/" in line and ": mojibake (" in line)
wrong = []
for path in sorted((work / "before").rglob("*.txt")):
    name = path.relative_to(work / "before")
    after = (work / "archive" / name).read_bytes()
    before = path.read_bytes()
    want = (work / "expected" / name).read_bytes()
    group = ("lt" if name.parts[0] in ("lt", "plain") else
             "mojibake" if name.parts[0] == "mojibake" else "other")
    right[group][1] += 1
    if after == want:
        right[group][0] += 1
    elif after != before:
        wrong.append(str(name))
for group, (n, total) in right.items():
    print(f"{group}: {n} of {total} right")
print(f"silently wrong: {len(wrong)} {wrong[:5]}")
print(f"mojibake named as such: {named} of {right['mojibake'][1]}")
repaired = sorted(path.name for path in (work / "repaired").iterdir()
                  if (work / "unrepaired" / path.name).read_bytes() == path.read_bytes())
print(f"mojibake repaired byte for byte with --repair: {len(repaired)} of {right['mojibake'][1]}")
ok = (not wrong and right["lt"][0] * 100 >= 97 * right["lt"][1]
      and right["other"][0] * 100 >= 80 * right["other"][1]
      and right["mojibake"][0] == right["mojibake"][1] and named == right["mojibake"][1]
      and len(repaired) == right["mojibake"][1])
if len(repaired) != right["mojibake"][1]:
    print((work / "repair-log").read_text(encoding="utf-8", errors="replace"))
sys.exit(0 if ok else 1)
PY
