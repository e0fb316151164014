#!/usr/bin/env python3
"""The verdict on each class of file an old archive holds, at the sizes where the class is
sensitive to size, built at run time from the held-out half of Debian's texts (an even CRC-32
of the source's name: the help page, the manual page, the dictionary word), never from the
half the language tables are made from:

  web pages, XML, CSS and mail  bench/documents.py's documents (declared truly, wrongly or not
                                at all); mostly-English pages and style sheets without a
                                declaration, XML and mail declaring iso-8859-1 over Windows-1257
  signed letter                 an English letter signed with a Lithuanian name
  box table                     a CP770, CP773, CP774 or CP775 table of names, boxes drawn
  members' signs                Lithuanian prose with quotes, dashes and box drawing beside the
                                letters, in each member page that has them
  note                          30 to 100 bytes with one or two Lithuanian letters
  mojibake                      each chain: UTF-8 read as CP775, CP437, CP850, Windows-1257,
                                Windows-1252 or Latin-1, once and twice; a member page read as a
                                DOS or Western page, with Latvian or Polish words too
  clean UTF-8                   prose with quotes, dashes, math, Latvian and German names, which
                                must never be taken for mojibake

Each file is converted by `korvane convert -r --to utf-8` and compared with what it should
become (its text in UTF-8, a declaration naming UTF-8): right, left as it was (unclear, too
short, or refused with a reason), or wrong: converted to anything else, which is what must
never happen ("silently wrong"). A mojibake file is right when it is left and named, and
repaired byte for byte by a second run with --repair; a clean UTF-8 file is wrong when it is
taken for mojibake or changed by either run. The peers uchardet, enca (-L lt) and chardet
(Debian's python3-chardet) are run on the same files where installed; a peer is right when
iconv with the charset it names gives the file's text, wrong when it gives other text, and
left when it names none or one iconv cannot read the file with (mojibake and clean UTF-8 are
korvane's alone: the peers name UTF-8 for both).

  bench/classes.py [--files N] [--pages N] [--check] [--targets] [--no-peers] [--show]
                   [--keep DIR] KORVANE

Prints a Markdown table, one row per class and size, then each target missed: no file silently
wrong; web pages, XML, CSS and mail 95% right in each class; the members' signs 98% right from
300 B; notes and signed letters half decided right; each mojibake chain from 1 KiB 95% named and
every file named repaired byte for byte. --check fails (status 1) when a file is silently wrong
(but for the known faults, below, which are named), --targets when any target is missed. Exits
77 when the texts are not installed.
"""
import argparse
import codecs
import collections
import gzip
import html.parser
import json
import pathlib
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import documents  # noqa: E402  (the document classes and the held-out split)

HELP = documents.HELP
NEEDED = [HELP, pathlib.Path("/usr/share/man/man1"), pathlib.Path("/usr/share/hunspell/lv_LV.dic"),
          pathlib.Path("/usr/share/dict/polish")]
MEMBERS = ["CP770", "CP771", "CP772", "CP773", "CP774", "CP775", "ISO-8859-13", "WINDOWS-1257",
           "ISO-8859-4"]
LETTERS = "ąčęėįšųūžĄČĘĖĮŠŲŪŽ"

# Our own names: Lithuanian ones to sign with and fill the tables, Latvian and German ones for
# the clean UTF-8 prose.
GIVEN = ["Vytautas", "Rūta", "Jonas", "Aušra", "Gintarė", "Žygimantas", "Eglė", "Kęstutis",
         "Dalia", "Šarūnas", "Ona", "Mindaugas", "Vaida", "Česlovas", "Laima", "Tomas", "Jūratė",
         "Algirdas", "Birutė", "Ąžuolas"]
FAMILY = ["Šaulys", "Žemaitytė", "Čėsna", "Kęstutienė", "Būtėnaitė", "Petrauskas", "Kazlauskienė",
          "Jankūnas", "Stankevičius", "Vaitkutė", "Žukauskas", "Baranauskaitė", "Urbonas",
          "Šimkutė", "Mačiulis", "Navickas", "Lukšytė", "Grigas", "Rimkūnas", "Paulauskas"]
LATVIAN = ["Jānis Bērziņš", "Līga Kalniņa", "Kārlis Ozoliņš", "Ēriks Šķēle", "Ināra Ļoļāne",
           "Mārtiņš Zīle", "Aija Ķēniņa", "Gunārs Grīnbergs"]
GERMAN = ["Jürgen Müller", "Björn Schröder", "Käthe Weiß", "Günter Groß", "Sören Bäumer",
          "Ulrike Fröhlich"]


def held_out(name):
    return documents.held_out(name)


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


def lithuanian_prose():
    """The held-out help pages' prose: lines with Lithuanian letters, without the lines of UTF-8
    read as Latin-1 that the source has."""
    lines = []
    for page in sorted(HELP.glob("*.html")):
        if not held_out(page.name):
            continue
        parser = Text()
        parser.feed(page.read_text(encoding="utf-8", errors="replace"))
        for line in "".join(parser.parts).splitlines():
            line = re.sub(r"\s+", " ", line).strip()
            if (len(line) > 30 and re.search(f"[{LETTERS}]", line)
                    and not re.search("[\u0080-\u009f\u00c2\u00c3\u00c4]", line)):
                lines.append(line)
    return lines


def english_prose(limit=1500):
    """Running text of the held-out English manual pages, without their markup."""
    lines = []
    pages = [p for p in sorted(pathlib.Path("/usr/share/man/man1").glob("*.gz"))
             if held_out(p.name)][:limit]
    for page in pages:
        try:
            text = gzip.decompress(page.read_bytes()).decode("utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        for line in text.splitlines():
            if line.startswith((".", "'")) or "\t" in line or "\\" in line:
                continue
            line = line.strip()
            if len(line) > 40 and line.isascii() and re.search(r"[a-z]{3} [a-z]{3}", line):
                lines.append(line)
    return lines


def dictionary(path, pattern, encoding="utf-8"):
    """The held-out words of a word list (an even CRC-32 of the word) with a letter of
    pattern."""
    words = []
    for line in pathlib.Path(path).read_text(encoding=encoding, errors="ignore").splitlines()[1:]:
        word = line.split("/")[0].strip()
        if word.isalpha() and word.islower() and len(word) > 3 and re.search(pattern, word) \
                and held_out(word):
            words.append(word)
    return words


def iconv(data, source, target, drop=False):
    """data (bytes) from source to target with iconv; None where iconv cannot."""
    command = ["iconv", "-f", source, "-t", target] + (["-c"] if drop else [])
    run = subprocess.run(command, input=data, capture_output=True, check=False)
    # With -c some iconv builds exit 1 when they dropped a character, the rest written.
    return run.stdout if run.returncode == 0 or (drop and run.returncode == 1) else None


codecs.register_error("c1", lambda e: (chr(e.object[e.start]), e.start + 1))


def misread(data, reading):
    """Bytes read as reading, a byte it leaves undefined as the C1 control of its value (as
    Windows reads it), saved as UTF-8."""
    return data.decode(reading, errors="c1").encode("utf-8")


class Corpus:
    """The files of the run: each with its class, its size label, what it may become and its
    text for the peers."""

    def __init__(self, work):
        self.work = work
        self.files = []  # dicts: path, kind, size, wants, text, family
        self.rng = random.Random(27)

    def add(self, kind, size, name, data, wants, text, family="plain"):
        folder = self.work / re.sub(r"[^a-z0-9]+", "-", kind.lower()) / str(size)
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / name
        path.write_bytes(data)
        self.files.append({"path": path, "kind": kind, "size": size, "wants": set(wants),
                           "data": data, "text": text, "family": family})

    def lines(self, source, size, encode=lambda s: s.encode("utf-8")):
        """Consecutive lines of source from a random place, CR LF ended, until size bytes."""
        start = self.rng.randrange(max(1, len(source) - 400))
        out = []
        total = 0
        for line in source[start:] + source[:start]:
            if total >= size:
                break
            out.append(line)
            total += len(encode(line)) + 2
        return out


def page_file(corpus, kind, size, page, text, cut=True):
    """text (UTF-8) in page, characters the page lacks dropped, cut to size bytes."""
    data = iconv(text.encode("utf-8"), "UTF-8", page, drop=True) or b""
    if cut:
        data = data[:size]
    utf8 = iconv(data, page, "UTF-8")
    if utf8 is None or data.isascii():
        return
    corpus.add(kind, size, f"{len(corpus.files)}.txt", data, {utf8}, utf8)


def signs(rng, line):
    """The line as typesetters and DOS users wrote it: a phrase in „ “, a dash, a sign beside a
    letter."""
    words = line.split(" ")
    if len(words) > 5:
        i = rng.randrange(len(words) - 2)
        n = rng.randint(1, 2)
        phrase = " ".join(words[i:i + n]).strip(",.:;()")
        if phrase:
            words[i:i + n] = ["\u201e" + phrase + "\u201c"]
    line = " ".join(words)
    if rng.random() < 0.5:
        line = line.replace(", ", " \u2013 ", 1)
    return line


def box_row(rng, words):
    word = rng.choice(words)
    return rng.choice([f"\u2502{word}\u2502 {rng.randint(1, 999):3} \u2502",
                       f"\u251c\u2500\u2500 {word} \u2500\u2500\u2524",
                       f"\u2551 {word} \u2551 {rng.randint(1, 99)} \u00bd \u2551"])


def members_signs(corpus, prose, words, count):
    for size in (300, 1024, 4096):
        for page in MEMBERS:
            for _ in range(count):
                lines = []
                for k, line in enumerate(corpus.lines(prose, size + 200)):
                    lines.append(signs(corpus.rng, line))
                    if k % 3 == 1:
                        lines.append(box_row(corpus.rng, words))
                page_file(corpus, "members' signs", size, page, "\r\n".join(lines) + "\r\n")


def name(rng):
    return f"{rng.choice(GIVEN)} {rng.choice(FAMILY)}"


def box_tables(corpus, count):
    heads = ["Darbuotojų sąrašas", "Mokinių pažymiai", "Narių mokesčiai", "Skolų žiniaraštis"]
    for size in (300, 1024, 4096):
        for page in ("CP770", "CP773", "CP774", "CP775"):
            for _ in range(count):
                rng = corpus.rng
                double = rng.random() < 0.5
                h, v, tl, tm, tr, ml, mm, mr, bl, bm, br = (
                    "\u2550\u2551\u2554\u2566\u2557\u2560\u256c\u2563\u255a\u2569\u255d" if double
                    else "\u2500\u2502\u250c\u252c\u2510\u251c\u253c\u2524\u2514\u2534\u2518")
                width = 28
                out = [rng.choice(heads), tl + h * width + tm + h * 8 + tr]
                while len("\r\n".join(out)) < size + 100:
                    out.append(f"{v} {name(rng):<{width - 1}}{v} {rng.randint(1, 9999):>6} {v}")
                    if rng.random() < 0.3:
                        out.append(ml + h * width + mm + h * 8 + mr)
                out.append(bl + h * width + bm + h * 8 + br)
                page_file(corpus, "box table", size, page, "\r\n".join(out) + "\r\n")


def notes(corpus, prose, count):
    """Runs of words of 30 to 100 bytes with one or two Lithuanian letters, nothing else above
    0x7F."""
    pieces = {"30-60": [], "60-100": []}
    for line in prose:
        words = line.split(" ")
        for start in range(0, len(words), 4):
            piece = ""
            for word in words[start:]:
                if len(piece) + len(word) + 1 > 100:
                    break
                piece = (piece + " " + word).strip()
                high = sum(not c.isascii() for c in piece)
                letters = sum(c in LETTERS for c in piece)
                if high == letters and 1 <= letters <= 2 and piece[-1].isalpha():
                    bucket = ("30-60" if 30 <= len(piece) < 60 else
                              "60-100" if len(piece) >= 60 else None)
                    if bucket and corpus.rng.random() < 0.3:
                        pieces[bucket].append(piece + "\r\n")
                        break
    for bucket, found in pieces.items():
        corpus.rng.shuffle(found)
        for k, piece in enumerate(found[:count * len(MEMBERS)]):
            page_file(corpus, "note, one or two letters", bucket, MEMBERS[k % len(MEMBERS)], piece,
                      cut=False)


def signed_letters(corpus, english, count):
    for size in (500, 1500, 4096):
        for page in MEMBERS:
            for _ in range(count):
                body = "\r\n".join(corpus.lines(english, size - 60))
                text = (f"Dear colleagues,\r\n\r\n{body}\r\n\r\n"
                        f"Best regards,\r\n{name(corpus.rng)}\r\n")
                page_file(corpus, "signed letter", size, page, text, cut=False)


CHAINS = [
    # (class, original charset, the readings, words of a neighbour quoted)
    ("utf-8 read as cp775", "utf-8", ["cp775"], None),
    ("utf-8 read as cp437", "utf-8", ["cp437"], None),
    ("utf-8 read as cp850", "utf-8", ["cp850"], None),
    ("utf-8 read as windows-1257", "utf-8", ["cp1257"], None),
    ("utf-8 read as windows-1252", "utf-8", ["cp1252"], None),
    ("utf-8 read as latin-1", "utf-8", ["latin-1"], None),
    ("utf-8 read as windows-1252 twice", "utf-8", ["cp1252", "cp1252"], None),
    ("utf-8 read as cp437 twice", "utf-8", ["cp437", "cp437"], None),
    ("utf-8 read as windows-1257 twice", "utf-8", ["cp1257", "cp1257"], None),
    ("utf-8 read as cp775 twice", "utf-8", ["cp775", "cp775"], None),
    ("utf-8 read as cp850 twice", "utf-8", ["cp850", "cp850"], None),
    ("utf-8 read as latin-1 twice", "utf-8", ["latin-1", "latin-1"], None),
    ("cp775 read as cp437", "cp775", ["cp437"], None),
    ("cp775 read as cp850", "cp775", ["cp850"], None),
    ("windows-1257 read as windows-1252", "cp1257", ["cp1252"], None),
    ("windows-1257 read as windows-1252, latvian words", "cp1257", ["cp1252"], "lv"),
    ("windows-1257 read as windows-1252, polish words", "cp1257", ["cp1252"], "pl"),
]


def mojibake(corpus, prose, neighbours, count):
    for size in (256, 1024, 4096):
        for kind, original, readings, quoted in CHAINS:
            for _ in range(count):
                rng = corpus.rng
                lines = []
                for k, line in enumerate(corpus.lines(prose, size)):
                    lines.append(line)
                    if quoted and k % 2 == 0:
                        word = rng.choice(neighbours[quoted])
                        lines.append(rng.choice([f"Kaimynai rašo „{word}“.",
                                                 f"Žodis {word} – iš jų kalbos."]))
                text = "\r\n".join(lines) + "\r\n"
                clean = text.encode(original, errors="ignore")
                data = clean
                for reading in readings:
                    data = misread(data, reading)
                # The file is the size: whole lines of the misread text.
                cut = data[:size]
                while cut and not cut.endswith(b"\n"):
                    cut = cut[:-1]
                if len(cut) < size // 2:
                    continue
                # The original of the lines kept.
                kept = cut.count(b"\n")
                original_lines = clean.split(b"\n")[:kept]
                repaired = b"\n".join(original_lines) + b"\n"
                repaired = repaired.decode(original).encode("utf-8")
                corpus.add(f"mojibake: {kind}", size, f"{len(corpus.files)}.txt", cut, {cut},
                           None, family=("mojibake", repaired))


def formula(rng):
    a, b, c = rng.randint(1, 99), rng.randint(1, 99), rng.randint(2, 9)
    return rng.choice([
        f"Jei x \u2264 {a}, tai y \u2265 {b}, o z \u2248 {c},{a % 10} \u00b1 0,{b % 10}.",
        f"Kampas \u03b1 = {a}\u00b0, todėl \u221a{c * c} = {c}, o {a} \u00d7 {c} = {a * c}.",
        f"Plotas {a} m\u00b2, kaina {b} \u20ac, nuolaida {c} % \u2013 "
        f"iš viso \u2248 {a * b} \u20ac\u2026",
    ])


def clean_utf8(corpus, prose, count):
    for size in (256, 1024, 4096):
        for _ in range(count):
            rng = corpus.rng
            lines = []
            for k, line in enumerate(corpus.lines(prose, size + 200)):
                lines.append(signs(rng, line))
                if k % 2 == 0:
                    lines.append(rng.choice([
                        formula(rng),
                        f"Laišką pasirašė {rng.choice(LATVIAN)} ir {rng.choice(GERMAN)} \u2014 "
                        f"„{rng.choice(LATVIAN)}“, \u201c{rng.choice(GERMAN)}\u201d.",
                        f"Svečiai: {rng.choice(GERMAN)} (Mün\u00adchen), "
                        f"{rng.choice(LATVIAN)} (Rīga).",
                    ]))
            data = ("\n".join(lines) + "\n").encode("utf-8")[:size]
            while data and (data[-1] & 0xC0) == 0x80:
                data = data[:-1]
            data = data.decode("utf-8", errors="ignore").encode("utf-8")
            corpus.add("clean UTF-8 prose", size, f"{len(corpus.files)}.txt", data, {data}, data,
                       family="clean")


def web_documents(corpus, pages):
    folder = corpus.work / "documents"
    folder.mkdir()
    for path, kind, wants in documents.make(pages, folder):
        data = path.read_bytes()
        codec = "iso8859_13" if "iso-8859-13" in kind else "cp1257"
        corpus.files.append({"path": path, "kind": kind, "size": "page", "wants": wants,
                             "data": data, "text": data.decode(codec).encode("utf-8"),
                             "family": "plain"})
    # Mostly English pages declaring nothing; XML and mail declaring iso-8859-1 over
    # Windows-1257 bytes; style sheets declaring nothing.
    for path in pages:
        page = path.read_text(encoding="utf-8")
        if not documents.encodable(page, "cp1257"):
            continue
        english = documents.mostly_english(page, "windows-1257")
        sheet = documents.css_sheet(page, "windows-1257")
        made = [
            ("mostly english html undeclared windows-1257",
             english and documents.undeclared(english), lambda text: text),
            ("xml declared iso-8859-1 over windows-1257",
             documents.xml_document(page, "iso-8859-1"), documents.utf8_declared),
            ("mail declared iso-8859-1 over windows-1257",
             documents.mail_message(page, "iso-8859-1"), documents.utf8_mail),
            ("css undeclared windows-1257", sheet and sheet.split("\n", 1)[1], lambda text: text),
        ]
        for kind, document, becomes in made:
            if document is None:
                continue
            data = document.encode("cp1257")
            if data.isascii():
                continue
            corpus.add(kind, "page", path.name, data, {becomes(document).encode("utf-8")},
                       document.encode("utf-8"))


def korvane_runs(korvane, work, corpus):
    """Converts a copy of every file, then repairs a copy of the mojibake and clean UTF-8 ones:
    the bytes left, the verdict of each."""
    results = {}
    for repair in (False, True):
        copy = work.parent / ("repaired" if repair else "converted")
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(work, copy)
        run = subprocess.run([korvane, "convert", "-r", "--to", "utf-8", "--json"]
                             + (["--repair"] if repair else []) + [str(copy)],
                             capture_output=True, check=False)
        records = {}
        for line in run.stdout.decode("utf-8", "replace").splitlines():
            record = json.loads(line)
            if "path" in record:
                records[record["path"].get("text")] = record
        for entry in corpus.files:
            moved = copy / entry["path"].relative_to(work)
            results[(repair, entry["path"])] = (moved.read_bytes(), records.get(str(moved), {}))
    return results


def peer_names(files):
    """The charset each peer names for each file, by path; a peer not installed is left out."""
    names = collections.defaultdict(dict)
    paths = [str(e["path"]) for e in files]
    for peer, command in (("uchardet", ["uchardet"]), ("enca", ["enca", "-L", "lt", "-i"])):
        if shutil.which(command[0]) is None:
            continue
        for i in range(0, len(paths), 200):
            chunk = paths[i:i + 200]
            run = subprocess.run(command + chunk, capture_output=True, check=False)
            for line in run.stdout.decode("utf-8", "replace").splitlines():
                path, _, charset = line.rpartition(": ")
                names[peer][path] = charset.strip()
    script = ("import chardet, json, sys\n"
              "for path in sys.argv[1:]:\n"
              "    found = chardet.detect(open(path, 'rb').read())['encoding']\n"
              "    print(json.dumps([path, found]))\n")
    python = "/usr/bin/python3"
    if pathlib.Path(python).exists() and subprocess.run(
            [python, "-c", "import chardet"], capture_output=True, check=False).returncode == 0:
        run = subprocess.run([python, "-c", script, *paths], capture_output=True, check=False)
        for line in run.stdout.decode().splitlines():
            path, charset = json.loads(line)
            names["chardet"][path] = charset
    return names


def peer_outcome(entry, charset):
    if not charset or charset in ("???", "unknown", "binary") or entry["text"] is None:
        return "left"
    decoded = iconv(entry["data"], charset, "UTF-8")
    if decoded is None:
        return "left"
    return "right" if decoded == entry["text"] else "wrong"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=10, help="files per class, size and page")
    parser.add_argument("--pages", type=int, default=200, help="help pages to make documents of")
    parser.add_argument("--check", action="store_true",
                        help="fail when a file is silently wrong, but for the known faults")
    parser.add_argument("--targets", action="store_true", help="fail when a target is missed")
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--show", action="store_true", help="name the files left and wrong")
    parser.add_argument("--keep")
    parser.add_argument("korvane")
    args = parser.parse_args()
    for path in NEEDED:
        if not path.exists():
            print(f"classes: {path} is missing (scripts/setup-debian.sh --all installs it); "
                  "skipped")
            return 77
    scratch = pathlib.Path(args.keep or tempfile.mkdtemp())
    if args.keep:
        shutil.rmtree(scratch, ignore_errors=True)
    work = scratch / "files"
    work.mkdir(parents=True)
    try:
        corpus = Corpus(work)
        prose = lithuanian_prose()
        words = sorted({w for line in prose for w in re.findall(r"\w+", line)
                        if re.search(f"[{LETTERS}]", w) and len(w) > 3})
        neighbours = {"lv": dictionary("/usr/share/hunspell/lv_LV.dic", "[āēīūļņķģ]"),
                      "pl": dictionary("/usr/share/dict/polish", "[łśćńóźż]")}
        pages = sorted(p for p in HELP.glob("*.html") if held_out(p.name))[: args.pages]
        web_documents(corpus, pages)
        members_signs(corpus, prose, words, args.files)
        box_tables(corpus, args.files)
        notes(corpus, prose, args.files)
        signed_letters(corpus, english_prose(), args.files)
        mojibake(corpus, prose, neighbours, 2 * args.files)
        clean_utf8(corpus, prose, 10 * args.files)
        results = korvane_runs(args.korvane, work, corpus)
        peers = {} if args.no_peers else peer_names(corpus.files)
        tally = collections.defaultdict(collections.Counter)
        reasons = collections.defaultdict(collections.Counter)
        for entry in corpus.files:
            key = (entry["kind"], entry["size"])
            got, record = results[(False, entry["path"])]
            fixed, _ = results[(True, entry["path"])]
            t = tally[key]
            t["files"] += 1
            family = entry["family"]
            verdict = record.get("verdict")
            if isinstance(family, tuple):  # mojibake: named and left, then repaired exactly
                named = verdict == "mojibake" and got == entry["data"]
                t["named"] += named
                t["repaired"] += fixed == family[1]
                undone = fixed not in (entry["data"], family[1])
                outcome = ("wrong" if got != entry["data"] or undone else
                           "right" if named and fixed == family[1] else "left")
            elif family == "clean":
                taken = verdict == "mojibake" or got != entry["data"] or fixed != entry["data"]
                outcome = "wrong" if taken else "right"
            else:
                outcome = ("right" if got in entry["wants"] else
                           "left" if got == entry["data"] else "wrong")
            t[outcome] += 1
            if outcome == "left":
                reasons[key][verdict if verdict not in (None, "windows-1257") else
                             record.get("message", "?").split(" (")[0].split(",")[0]] += 1
            if args.show and outcome != "right":
                print(f"{outcome}: {entry['kind']} {entry['size']} {entry['path']}: "
                      f"{record.get('message', verdict)}", file=sys.stderr)
            for peer, named_by in peers.items():
                if family == "plain":
                    t[f"{peer} {peer_outcome(entry, named_by.get(str(entry['path'])))}"] += 1
        present = [p for p in ("uchardet", "enca", "chardet") if p in peers]
        order = sorted(tally, key=lambda key: (key[0], str(key[1]).zfill(8)))
        head = "| class | bytes | files | right | left | wrong |"
        head += "".join(f" {p} right | {p} wrong |" for p in present) + " left as |"
        print(head)
        print("|---|---:" + "|---:" * (head.count("|") - 3) + "|")
        for kind, size in order:
            if kind.startswith("mojibake"):
                continue
            t = tally[(kind, size)]
            row = f"| {kind} | {size} | {t['files']} | {t['right']} | {t['left']} | {t['wrong']} |"
            for peer in present:
                plain = kind != "clean UTF-8 prose"
                row += (f" {t[peer + ' right']} | {t[peer + ' wrong']} |" if plain else " | |")
            left_as = reasons[(kind, size)].most_common(3)
            row += " " + ", ".join(f"{r} {n}" for r, n in left_as) + " |"
            print(row)
        # Mojibake, a chain a row: at each size the files, those named and left, those repaired
        # byte for byte; wrong is converted, or repaired into other text.
        sizes = sorted({size for kind, size in order if kind.startswith("mojibake")})
        head = "\n| mojibake chain |" + "".join(
            f" {size} B: files | named | repaired |" for size in sizes)
        print(head + " wrong |")
        print("|---" + "|---:" * (3 * len(sizes) + 1) + "|")
        for chain in sorted({kind for kind, _ in order if kind.startswith("mojibake")}):
            row = f"| {chain.removeprefix('mojibake: ')} |"
            for size in sizes:
                t = tally[(chain, size)]
                row += f" {t['files']} | {t['named']} | {t['repaired']} |"
            print(row + f" {sum(tally[(chain, size)]['wrong'] for size in sizes)} |")
        wrong = sum(t["wrong"] for t in tally.values())
        unknown = sum(t["wrong"] for (kind, _), t in tally.items() if kind not in KNOWN)
        print(f"\nsilently wrong: {wrong} of {len(corpus.files)} files, {wrong - unknown} of them "
              "in the classes of a known fault")
        missed = targets(tally)
        for line in missed:
            print("target missed: " + line)
    finally:
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)
    return 1 if (args.check and unknown) or (args.targets and missed) else 0


WEB = ("html", "short html", "mostly english", "xml", "css", "mail")
# Classes with a known silently-wrong fault, each kept as a failing fixture (registered,
# disabled): --check names their wrong files but does not fail on them. An entry goes when its
# fixture is enabled.
KNOWN = {
    "mojibake: windows-1257 read as windows-1252": "tests/korvane/repair_chain_test.sh",
    "mojibake: cp775 read as cp850": "tests/korvane/repair_chain_test.sh",
    "mojibake: utf-8 read as cp850": "tests/korvane/repair_chain_test.sh",
}


def targets(tally):
    """The targets each class is held to, and the ones this run misses."""
    missed = []
    merged = collections.defaultdict(collections.Counter)
    for (kind, size), t in tally.items():
        if t["wrong"]:
            known = f" (known: {KNOWN[kind]})" if kind in KNOWN else ""
            missed.append(f"{kind}, {size}: {t['wrong']} of {t['files']} silently wrong{known}")
        if kind.startswith(WEB):
            merged[(kind, "")].update(t)
        elif kind == "members' signs" or (kind.startswith("mojibake") and size >= 1024):
            merged[(kind, " from 300 B" if kind == "members' signs" else " from 1 KiB")].update(t)
        elif kind in ("note, one or two letters", "signed letter"):
            merged[(kind, "")].update(t)
    for (kind, sizes), t in sorted(merged.items()):
        share = lambda n: f"{n} of {t['files']}"  # noqa: E731
        if kind.startswith(WEB) and t["right"] * 100 < 95 * t["files"]:
            missed.append(f"{kind}: {share(t['right'])} right, under 95%")
        if kind == "members' signs" and t["right"] * 100 < 98 * t["files"]:
            missed.append(f"{kind}{sizes}: {share(t['right'])} right, under 98%")
        if kind in ("note, one or two letters", "signed letter") and t["right"] * 2 < t["files"]:
            missed.append(f"{kind}: {share(t['right'])} decided right, under half")
        if kind.startswith("mojibake"):
            if t["named"] * 100 < 95 * t["files"]:
                missed.append(f"{kind}{sizes}: {share(t['named'])} named, under 95%")
            if t["repaired"] < t["named"]:
                missed.append(f"{kind}{sizes}: {t['repaired']} of {t['named']} named repaired")
    return missed


if __name__ == "__main__":
    sys.exit(main())
