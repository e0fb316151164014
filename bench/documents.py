#!/usr/bin/env python3
"""Documents as real archives hold them, built at run time from Debian's gimp-help-lt pages:
web pages in Windows-1257 or ISO-8859-13 with the charset declared in a <meta> (and an XML
prolog), declared wrongly (iso-8859-1 over Windows-1257 bytes) or not at all, short pages, and
XML documents with an encoding declaration; notes of 30 to 100 bytes with one or two Lithuanian
letters, and long English letters with such a phrase, in Windows-1257 and CP775. Each is converted by `korvane convert -r --to utf-8`
and compared with what it should become: the text in UTF-8 with its declaration naming UTF-8.

  bench/documents.py [--pages N] [--keep DIR] KORVANE

Prints, per class, how many came out right, how many were left (and why, in korvane's words),
and how many were converted wrongly or keep a declaration that no longer tells the truth. Pages
are taken from the half of the help that the language tables are not made from (the held-out
half: an even CRC-32 of the page's name). Exits 77 when the pages are not installed.
"""
import argparse
import collections
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

HELP = pathlib.Path("/usr/share/gimp/2.0/help/lt")


def held_out(name):
    return zlib.crc32(name.encode()) % 2 == 0


def text_of(page):
    """The page's readable text, for the XML class: paragraphs without markup."""
    body = re.sub(r"(?s)<(script|style)\b.*?</\1>", " ", page)
    body = re.sub(r"(?s)<!--.*?-->", " ", body)
    paragraphs = re.findall(r"(?s)<p\b[^>]*>(.*?)</p>", body)
    text = [re.sub(r"\s+", " ", re.sub(r"<[^>]+>", "", p)).strip() for p in paragraphs]
    return [t for t in text if t]


def declared(page, label):
    page = re.sub(r'encoding="UTF-8"', f'encoding="{label}"', page, count=1)
    return re.sub(r"charset=UTF-8", f"charset={label}", page, count=1)


def undeclared(page):
    page = re.sub(r"<\?xml[^>]*\?>\s*", "", page, count=1)
    return re.sub(r'\s*<meta http-equiv="Content-Type"[^>]*>', "", page, count=1)


def utf8_declared(page):
    """What a page converted to UTF-8 should declare."""
    page = re.sub(r'encoding="[^"]*"', 'encoding="UTF-8"', page, count=1)
    return re.sub(r"charset=[A-Za-z0-9_-]+", "charset=utf-8", page, count=1)


def short_page(page, label):
    title = re.search(r"<title>(.*?)</title>", page)
    text = text_of(page)
    words = " ".join(text)[:160]
    return (
        '<html><head>\n<meta http-equiv="Content-Type" content="text/html; charset='
        + label
        + '">\n<title>'
        + (title.group(1) if title else "")
        + "</title></head>\n<body><p>"
        + words
        + "</p></body></html>\n"
    )


def xml_document(page, label):
    text = text_of(page)
    if len(text) < 3:
        return None
    items = "\n".join(f"  <p>{t}</p>" for t in text[:12])
    return f'<?xml version="1.0" encoding="{label}"?>\n<dokumentas>\n{items}\n</dokumentas>\n'


ENGLISH = (
    "Thank you for the notes you sent last week. We read them at the meeting and agreed to "
    "print the guide again in the spring, with the new pictures and the index you asked for. "
    "Please send the last chapters by the end of the month so that we can check them in time. "
)


def utf8_css(sheet):
    return re.sub(r'^@charset "[^"]*";', '@charset "UTF-8";', sheet, count=1)


def utf8_mail(message):
    head, _, body = message.partition("\n\n")
    return re.sub(r"charset=[A-Za-z0-9_-]+", "charset=utf-8", head, count=1) + "\n\n" + body


def css_sheet(page, label):
    text = text_of(page)
    if len(text) < 2:
        return None
    rules = "\n".join(
        f'.p{i}::before {{ content: "{t[:60]}"; }}' for i, t in enumerate(text[:6])
    )
    return f'@charset "{label}";\n/* {text[0]} */\n{rules}\n'


def mail_message(page, label, encoding="8bit", signed=False):
    text = text_of(page)
    if len(text) < 2:
        return None
    body = (ENGLISH * 6 + "\n\nVytautas \u0160aulys\n") if signed else "\n\n".join(text[:8])
    return (
        "From: Ona <ona@example.com>\nTo: Jonas <jonas@example.com>\nSubject: Pastabos\n"
        f"MIME-Version: 1.0\nContent-Type: text/plain; charset={label}\n"
        f"Content-Transfer-Encoding: {encoding}\n\n{body}\n"
    )


def mostly_english(page, label):
    text = text_of(page)
    if not text:
        return None
    words = " ".join(text)[:200]
    return (
        '<html><head>\n<meta http-equiv="Content-Type" content="text/html; charset='
        + label
        + '">\n<title>Notes</title></head>\n<body><p>'
        + ENGLISH * 4
        + "</p>\n<p>"
        + words
        + "</p></body></html>\n"
    )


LETTERS = set("ąčęėįšųūžĄČĘĖĮŠŲŪŽ")


def few_letter_phrases(page):
    """Phrases of the page's text of 30 to 100 bytes with one or two Lithuanian letters."""
    found = []
    for text in text_of(page):
        for phrase in re.split(r"(?<=[.!?:;])\s+", text):
            phrase = phrase.strip()
            if 30 <= len(phrase.encode("utf-8")) <= 100 and 1 <= sum(c in LETTERS for c in phrase) <= 2:
                found.append(phrase)
    return found


def encodable(text, codec):
    try:
        text.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


def make(pages, work):
    """(path, class, expected bytes) for each document written under work."""
    made = []
    for path in pages:
        page = path.read_text(encoding="utf-8")
        if not encodable(page, "cp1257") or not encodable(page, "iso8859_13"):
            continue
        stem = path.stem
        mail = mail_message(page, "windows-1257")
        quoted = mail_message(page, "windows-1257", "quoted-printable")
        signed = mail_message(page, "windows-1257", signed=True)
        sheet = css_sheet(page, "windows-1257")
        # (class, document, its codec, what it should become: None to be left as it is)
        variants = [
            ("html declared windows-1257", declared(page, "windows-1257"), "cp1257", utf8_declared),
            ("html declared iso-8859-13", declared(page, "ISO-8859-13"), "iso8859_13",
             utf8_declared),
            ("html declared iso-8859-1 over windows-1257", declared(page, "iso-8859-1"), "cp1257",
             utf8_declared),
            ("html undeclared windows-1257", undeclared(page), "cp1257", utf8_declared),
            ("short html declared windows-1257", short_page(page, "windows-1257"), "cp1257",
             utf8_declared),
            ("xml declared windows-1257", xml_document(page, "windows-1257"), "cp1257",
             utf8_declared),
            ("mostly english html declared windows-1257", mostly_english(page, "windows-1257"),
             "cp1257", utf8_declared),
            ("css declared windows-1257", sheet, "cp1257", utf8_css),
            ("mail windows-1257 8bit", mail, "cp1257", utf8_mail),
            ("english letter signed, mail windows-1257", signed, "cp1257", utf8_mail),
            ("mail quoted-printable (to be left)", quoted, "cp1257", None),
        ]
        # Notes of 30 to 100 bytes with one or two letters, and a long English letter with such
        # a phrase in it, in the two pages a note is most often in.
        notes = []
        for n, phrase in enumerate(few_letter_phrases(page)[:3]):
            note = phrase + "\n"
            letter = ENGLISH * 4 + "\n" + phrase + "\n"
            for codec, label in (("cp1257", "windows-1257"), ("cp775", "cp775")):
                if encodable(letter, codec):
                    notes.append((f"note with one or two letters, {label}", note, codec, n))
                    notes.append((f"long letter with one or two letters, {label}", letter, codec, n))
        for kind, document, codec, n in notes:
            folder = work / re.sub(r"[^a-z0-9]+", "-", kind)
            folder.mkdir(exist_ok=True)
            name = folder / f"{stem}-{n}.txt"
            data = document.encode(codec)
            name.write_bytes(data)
            made.append((name, kind, {document.encode("utf-8")}))
        for kind, document, codec, becomes in variants:
            if document is None or (kind.startswith("english letter") and made and any(
                    k == kind for _, k, _ in made)):
                continue  # one signed letter is enough: its text is the same for every page
            folder = work / re.sub(r"[^a-z0-9]+", "-", kind)
            folder.mkdir(exist_ok=True)
            name = folder / f"{stem}.html"
            data = document.encode(codec)
            name.write_bytes(data)
            wants = {becomes(document).encode("utf-8") if becomes else data}
            if data.isascii():
                wants.add(data)  # ASCII is UTF-8 already: left as it is, or its declaration told
            made.append((name, kind, wants))
    return made


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=60)
    parser.add_argument("--keep")
    parser.add_argument("korvane")
    args = parser.parse_args()
    if not HELP.is_dir():
        print(f"documents: {HELP} is missing (scripts/setup-debian.sh --all installs it); skipped")
        return 77
    pages = sorted(p for p in HELP.glob("*.html") if held_out(p.name))[: args.pages]
    work = pathlib.Path(args.keep or tempfile.mkdtemp())
    if args.keep:
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
    try:
        made = make(pages, work)
        run = subprocess.run(
            [args.korvane, "convert", "-r", "--to", "utf-8", "--json", str(work)],
            capture_output=True,
            check=False,
        )
        records = {}
        for line in run.stdout.decode("utf-8", "replace").splitlines():
            record = json.loads(line)
            if "path" in record:
                records[record["path"].get("text")] = record
        tally = collections.defaultdict(collections.Counter)
        reasons = collections.defaultdict(collections.Counter)
        for name, kind, wants in made:
            got = name.read_bytes()
            want = min(wants, key=len)
            record = records.get(str(name), {})
            if got in wants:
                tally[kind]["right"] += 1
            elif record.get("action") == "converted":
                # Converted: the text right and only the declaration stale, or the text wrong.
                text = got.decode("utf-8", "replace")
                stale = any(f(text).encode() == want for f in (utf8_declared, utf8_css, utf8_mail))
                tally[kind]["stale declaration" if stale else "wrong"] += 1
            else:
                tally[kind]["left"] += 1
                reasons[kind][record.get("message", record.get("reason", "?")).split(" (")[0]] += 1
        total = collections.Counter()
        print(f"{'class':46} {'files':>5} {'right':>5} {'left':>5} {'wrong':>5} {'stale':>5}")
        for kind in sorted(tally):
            t = tally[kind]
            count = sum(t.values())
            total.update(t)
            print(
                f"{kind:46} {count:5} {t['right']:5} {t['left']:5} {t['wrong']:5} "
                f"{t['stale declaration']:5}"
                + ("   left: " + ", ".join(f"{r} {n}" for r, n in reasons[kind].most_common(3)) if reasons[kind] else "")
            )
        print(
            f"{'all':46} {sum(total.values()):5} {total['right']:5} {total['left']:5} "
            f"{total['wrong']:5} {total['stale declaration']:5}"
        )
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
