"""Web pages, XML, CSS and mail through the real korvane: each read by the text a person reads
and by its declaration, converted with the declaration naming UTF-8 (in the declaration only),
or left with the reason when the declaration cannot be rewritten. Bytes, statuses, lines and the
JSON `declared` field are compared for each class, in a file and through the filter.

Usage: documents_test.py KORVANE
"""

import json
import os
import subprocess
import sys
import tempfile

# 200 bytes, 14 Lithuanian letters, and the <meta http-equiv> line before the text.
SHORT_PAGE = (
    '<html><head>\n<meta http-equiv="Content-Type" content="text/html; charset=windows-1257">\n'
    "<title>Kelionė</title></head>\n<body><p>Šąlą žiemą ėjome į šilą, kur žąsys tūno, ten būk ramus</p>"
    "</body></html>\n"
)
SENTENCES = (
    "„Vakar mes ėjome per tiltą ir matėme, kaip žvejai traukia tinklus.“ "
    "Šiandien vėjas ūžia, o žąsys skrenda į pietus. Vaikai čiuožia ant ledo, "
    "senelis pasakoja apie senus laikus, kai upė užšaldavo iki dugno. "
)
WRONG_PAGE = (
    '<!DOCTYPE html>\n<html><head>\n<meta charset="iso-8859-1">\n<title>Dienoraštis</title>\n'
    '</head>\n<body>\n<p class="tekstas">' + SENTENCES + "</p>\n<p>" + SENTENCES + "</p>\n"
    "</body></html>\n"
)
XML = (
    '<?xml version="1.0" encoding="windows-1257"?>\n<užrašai>\n'
    + "".join(f"  <įrašas>{s.strip()}.</įrašas>\n" for s in SENTENCES.split(". ") if s.strip())
    + "</užrašai>\n"
)
# The body says "charset=windows-1257" and "encoding=" as words: only the <meta> changes.
MENTION_PAGE = (
    '<html><head><meta charset="windows-1257"><title>Pagalba</title></head>\n<body>\n'
    "<p>Senuose puslapiuose rašydavome charset=windows-1257, o XML faile encoding="
    '"windows-1257"; dabar viską keičiame į UTF-8. ' + SENTENCES + "</p>\n</body></html>\n"
)
CSS = '@charset "windows-1257";\n/* ' + SENTENCES + '*/\n.antraštė { content: "Žąsys"; }\n'
MAIL = (
    "From: Jonas <jonas@example.com>\nTo: Ona <ona@example.com>\nSubject: Laiskas\n"
    "MIME-Version: 1.0\nContent-Type: text/plain; charset=windows-1257\n"
    "Content-Transfer-Encoding: quoted-printable\n\n" + SENTENCES + "\n" + SENTENCES + "\n"
)


def run(korvane, cwd, args, data=None):
    done = subprocess.run(
        [korvane] + args, cwd=cwd, input=data, capture_output=True, timeout=120
    )
    return done.returncode, done.stdout, done.stderr


def check(condition, *what):
    if not condition:
        raise AssertionError(" | ".join(str(w) for w in what))


def declared_of(korvane, cwd, name):
    status, out, err = run(korvane, cwd, ["detect", "--json", name])
    record = json.loads(out.decode().split("\n")[0])
    return record, status


def main():
    korvane = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as cwd:
        cases = {
            "short.html": SHORT_PAGE,
            "wrong.html": WRONG_PAGE,
            "notes.xml": XML,
            "mention.html": MENTION_PAGE,
            "style.css": CSS,
            "letter.eml": MAIL,
        }
        for name, text in cases.items():
            with open(os.path.join(cwd, name), "wb") as f:
                f.write(text.encode("windows-1257"))
        check(len(SHORT_PAGE.encode("windows-1257")) == 200, len(SHORT_PAGE.encode("windows-1257")))

        # The declaration decides a short page the text alone leaves too short to tell.
        record, status = declared_of(korvane, cwd, "short.html")
        check(status == 0 and record["verdict"] == "windows-1257", record)
        check(
            record["declared"]
            == {"label": "windows-1257", "charset": "windows-1257", "source": "http-equiv",
                "followed": True},
            record,
        )
        # Declared wrongly: named, not followed; the text's clear reading wins.
        record, status = declared_of(korvane, cwd, "wrong.html")
        check(record["verdict"] == "windows-1257", record)
        check(
            record["declared"]
            == {"label": "iso-8859-1", "charset": "windows-1252", "source": "meta",
                "followed": False},
            record,
        )
        check("declared iso-8859-1, reads as windows-1257" in record["detail"], record)
        # Plain text has no declaration.
        with open(os.path.join(cwd, "plain.txt"), "wb") as f:
            f.write(SENTENCES.encode("windows-1257"))
        record, _ = declared_of(korvane, cwd, "plain.txt")
        check(record["declared"] is None, record)

        status, out, err = run(korvane, cwd, ["convert", "--to", "utf-8"] + sorted(cases))
        lines = {line.split(": ", 1)[0]: line for line in out.decode().splitlines()}
        check(status == 1, status, out, err)  # the mail message is left
        want = {
            "short.html": SHORT_PAGE.replace("charset=windows-1257", "charset=utf-8"),
            "wrong.html": WRONG_PAGE.replace('charset="iso-8859-1"', 'charset="utf-8"'),
            "notes.xml": XML.replace('encoding="windows-1257"', 'encoding="UTF-8"'),
            "mention.html": MENTION_PAGE.replace(
                '<meta charset="windows-1257">', '<meta charset="utf-8">'
            ),
            "style.css": CSS.replace('@charset "windows-1257";', '@charset "UTF-8";'),
        }
        for name, text in want.items():
            with open(os.path.join(cwd, name), "rb") as f:
                got = f.read()
            check(got == text.encode("utf-8"), name, got)
            check(
                lines[name] == f"{name}: windows-1257 -> utf-8, declaration changed",
                lines[name],
            )
        with open(os.path.join(cwd, "letter.eml"), "rb") as f:
            check(f.read() == MAIL.encode("windows-1257"), "the mail message was changed")
        check(
            "cannot be rewritten safely (a mail message with encoded or several parts)"
            in lines["letter.eml"],
            lines["letter.eml"],
        )

        # A page read wrongly and saved as UTF-8 under its old declaration: repaired, and the
        # declaration with it.
        mojibake = SHORT_PAGE.replace("windows-1257", "cp775") + SENTENCES * 3
        mojibake = mojibake.encode("cp775").decode("cp437").encode("utf-8")
        with open(os.path.join(cwd, "broken.html"), "wb") as f:
            f.write(mojibake)
        status, out, err = run(korvane, cwd, ["convert", "--repair", "--to", "utf-8", "broken.html"])
        check(status == 0, status, out, err)
        check(out.decode().strip() == "broken.html: mojibake (cp775 read as cp437), repaired, "
              "declaration changed", out)
        with open(os.path.join(cwd, "broken.html"), "rb") as f:
            want_repaired = (SHORT_PAGE.replace("windows-1257", "utf-8") + SENTENCES * 3)
            check(f.read() == want_repaired.encode("utf-8"), "the repaired page")

        # The filter writes the same bytes.
        status, out, err = run(
            korvane, cwd, ["convert", "--to", "utf-8", "-"], XML.encode("windows-1257")
        )
        check(status == 0 and out == want["notes.xml"].encode("utf-8"), status, out, err)
    print("documents: all classes as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
