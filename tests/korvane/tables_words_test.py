"""Tables and words through the real korvane: a DOS table with Lithuanian names, an English page
with Lithuanian menu words (undeclared and declared iso-8859-1), English with French loan words,
a note that starts with '<', and an unclear verdict that names no second page reading the file
alike. Each file is converted in a folder of its own and compared byte for byte with what iconv
makes of its text; the status, the line and the files left behind are checked too.

Usage: tables_words_test.py KORVANE
"""

import json
import os
import subprocess
import sys
import tempfile

NAMES = ["Živilė Šukytė", "Gintaras Žemaitis", "Rūta Čepaitė", "Aušra Jankūnienė"]


def table():
    width = 22
    rule = lambda left, middle, right: left + "═" * width + middle + "═" * 8 + right  # noqa: E731
    rows = [rule("╔", "╦", "╗"), "║ Vardas".ljust(width + 1) + "║ Suma   ║", rule("╠", "╬", "╣")]
    for k, name in enumerate(NAMES):
        rows.append(("║ " + name).ljust(width + 1) + "║" + str(100 * k + 7).rjust(7) + " ║")
    rows.append(rule("╚", "╩", "╝"))
    return "Sąrašas\r\n" + "\r\n".join(rows) + "\r\n"


ENGLISH = (
    "<p>Open the dialog from the window menu, choose the layer you want to change and press the "
    "button below the list. The new settings are kept until you quit the program.</p>\n"
)


def english_page(head):
    return (
        "<html><head>" + head + "<title>Layers</title></head>\n<body>\n" + ENGLISH * 5
        + '<p><a href="index.html" title="Aukštyn">Į pradžią</a> · Kitas skyrius: Žymės</p>\n'
        "</body></html>\n"
    )


LATIN1_META = '<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">'
UTF8_META = '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">'
CAFE = (
    "We met at the café by the bank; its new façade has a naïve mural of the old harbour. "
    * 4
)
NOTE = (
    "<Svarbu: perskaityk iki pirmadienio\r\n"
    "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą.\r\n"
    "Vaikai čiuožia ant ledo ir džiaugiasi šaltu oru.\r\n"
)

BALTIC = ("windows-1257", "iso-8859-13")  # they read these pages' bytes alike

# (name, text, iconv charset, the pages korvane may name, what the file becomes)
CASES = [
    ("box.txt", table(), "CP770", ("cp770",), table()),
    ("menu.html", english_page(""), "WINDOWS-1257", BALTIC, english_page("")),
    ("declared.html", english_page(LATIN1_META), "WINDOWS-1257", BALTIC,
     english_page(UTF8_META)),
    ("cafe.txt", CAFE, "WINDOWS-1252", ("windows-1252",), CAFE),
    ("note.txt", NOTE, "CP775", ("cp775",), NOTE),
]

# Readings that differ where a box-drawing sign stands: CP773 and CP775 read every byte of it
# alike, so one of them is named, never both as "cp773 or cp775".
ALIKE = b"Rytoj \x82ventes ir \xe9vakares, o \xe2\x95\x98 kitaip.\n"


def run(korvane, cwd, args):
    done = subprocess.run([korvane] + args, cwd=cwd, capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr


def check(condition, *what):
    if not condition:
        raise AssertionError(" | ".join(str(w) for w in what))


def iconv(data, source, target):
    return subprocess.run(["iconv", "-f", source, "-t", target], input=data, check=True,
                          capture_output=True).stdout


def main():
    korvane = os.path.abspath(sys.argv[1])
    for name, text, charset, named, becomes in CASES:
        with tempfile.TemporaryDirectory() as cwd:
            data = iconv(text.encode("utf-8"), "UTF-8", charset)
            with open(os.path.join(cwd, name), "wb") as f:
                f.write(data)
            status, out, _ = run(korvane, cwd, ["detect", "--json", name])
            record = json.loads(out.split("\n")[0])
            check(record["verdict"] in named, name, out)
            # No page that reads the table or the words as something else is named beside it.
            check(record["runner_up"] not in ("windows-1251", "windows-1252", "koi8-r")
                  or "windows-1252" in named, name, out)
            status, out, err = run(korvane, cwd, ["convert", "--to", "utf-8", name])
            check(status == 0, name, status, out, err)
            check(out.startswith(f"{name}: {record['verdict']} -> utf-8"), name, out)
            with open(os.path.join(cwd, name), "rb") as f:
                check(f.read() == becomes.encode("utf-8"), name, "bytes differ")
            check(sorted(os.listdir(cwd)) == [name], name, os.listdir(cwd))
            if "declared" in name:
                check("declaration changed" in out, name, out)
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "alike.txt"), "wb") as f:
            f.write(ALIKE)
        status, out, _ = run(korvane, cwd, ["detect", "--json", "alike.txt"])
        record = json.loads(out.split("\n")[0])
        pages = [p for p in (record["runner_up"], record["rival"]) if p]
        check(record["verdict"] == "unclear" and len(pages) == 1, out)
        status, out, _ = run(korvane, cwd, ["convert", "--to", "utf-8", "alike.txt"])
        check(status == 1 and " or " not in out.split(";")[0], status, out)
        with open(os.path.join(cwd, "alike.txt"), "rb") as f:
            check(f.read() == ALIKE, "alike.txt changed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
