"""Every field of korvane's JSON Lines against what the run did, for detect and convert (a dry
run, with -b, files skipped, left and in error): the charsets from and to, the verdict and its
confidence as the detail says them, the backup's name and bytes, the sizes, and the summary's
counts; and each record's words against the plain line of the same run, names with control
bytes shown escaped there and kept whole in the record.

Usage: json_values_test.py KORVANE
"""

import json
import os
import subprocess
import sys
import tempfile

TEXT = "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus.\n" * 3
# ESC, the four separators 0x1C-0x1F, DEL, a newline, a TAB and a backslash in one name.
ODD_NAME = "e\x1bx\x1cy\x1dz\x1e\x1f\x7f\nt\tb\\.txt"
ODD_SHOWN = "e\\x1bx\\x1cy\\x1dz\\x1e\\x1f\\x7f\\nt\\tb\\\\.txt"

# name -> bytes, and what detect must say of it: verdict, charset, language.
FILES = {
    "cp775.txt": (TEXT.encode("cp775"), "cp775", "cp775", "lt"),
    "latin7.txt": (TEXT.encode("iso-8859-13"), "iso-8859-13", "iso-8859-13", "lt"),
    "sub/deep.txt": (TEXT.encode("cp775"), "cp775", "cp775", "lt"),
    # „quotes“ at 0x84 and 0x93: only Windows-1257 has them.
    "win.txt": (("„" + TEXT.strip() + "“\n").encode("windows-1257"), "windows-1257",
                "windows-1257", "lt"),
    "utf8.txt": (TEXT.encode("utf-8"), "utf-8", "utf-8", None),
    "plain.txt": (b"plain words only\n", "ascii", None, None),
    "data.bin": (b"\x00\x01binary\x00", "binary", None, None),
    "short.txt": (b"Labas \xe8ia.\n", "too-short", None, "lt"),
    ODD_NAME: (TEXT.encode("iso-8859-13"), "iso-8859-13", "iso-8859-13", "lt"),
    # CP775 read as CP437 and saved as UTF-8.
    "mojibake.txt": (TEXT.encode("cp775").decode("cp437").encode("utf-8"), "mojibake", None,
                     None),
}
CHAIN = ["cp775", "cp437"]


def run(korvane, cwd, args):
    done = subprocess.run([korvane] + args, cwd=cwd, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def records_of(korvane, cwd, args):
    status, out, err = run(korvane, cwd, args + ["--json"])
    lines = out.decode().split("\n")
    assert lines.pop() == "", out
    records = [json.loads(line) for line in lines]
    summary = records.pop()
    return status, records, summary, err


def check_summary(summary, records, status, done, left, errors):
    assert summary == {
        "type": "summary", "records": len(records), "done": done, "left": left,
        "errors": errors, "status": status,
    }, (summary, done, left, errors, status)


def plain_lines(korvane, cwd, args):
    """The plain run's lines, split at the newlines that end them (a name's own is escaped)."""
    status, out, err = run(korvane, cwd, args)
    return status, out.decode().split("\n")[:-1], err


def check_detect(korvane, cwd):
    names = sorted(FILES) + ["fifo", "missing.txt"]
    status, records, summary, err = records_of(korvane, cwd, ["detect"] + names)
    assert status == 2, status
    by_name = {record["path"]["text"]: record for record in records if record["path"]}
    for name, (data, verdict, charset, language) in FILES.items():
        record = by_name[name]
        assert record["type"] == "file" and record["verdict"] == verdict, record
        assert record["charset"] == charset, record
        assert record["language"] == language, record
        assert record["size"] == len(data), record
        assert record["chain"] == (CHAIN if verdict == "mojibake" else []), record
        if verdict in ("ascii", "utf-8", "mojibake"):
            assert record["confidence"] == 100, record
            assert record["runner_up"] is None and record["runner_up_confidence"] is None, record
        elif charset is not None:
            # A page named: confident, the runner-up another page, both as the detail says.
            assert 80 <= record["confidence"] <= 100, record
            assert record["runner_up"] not in (None, charset), record
            assert record["detail"] == "confidence %d%%, runner-up %s at %d%%" % (
                record["confidence"], record["runner_up"], record["runner_up_confidence"]), record
            assert record["rival"] is None, record
        else:
            assert record["confidence"] == 0, record
        if verdict == "too-short":
            assert record["runner_up"] is not None and record["rival"] is not None, record
            assert record["runner_up"] != record["rival"], record
        percents = [row["percent"] for row in record["candidates"]]
        assert percents == sorted(percents, reverse=True) and sum(percents) <= 100, record
        if verdict in ("ascii", "binary") or charset is not None:
            assert (record["candidates"] == []) == (verdict in ("ascii", "binary")), record
    assert by_name["mojibake.txt"]["detail"] == (
        "valid UTF-8 that is cp775 read as cp437 and saved again"), by_name["mojibake.txt"]
    assert by_name["fifo"] == {"type": "skipped", "path": {"text": "fifo"},
                               "reason": "not a regular file"}, by_name["fifo"]
    errors = [record for record in records if record["type"] == "error"]
    assert errors == [{"type": "error", "path": {"text": "missing.txt"},
                       "message": "No such file or directory"}], errors
    assert err == b"korvane: missing.txt: No such file or directory\n", err
    # A verdict that names no charset for a text (too short) leaves the file undecided.
    check_summary(summary, records, 2, len(FILES) - 1, 2, 1)
    # The plain lines: NAME TAB VERDICT TAB DETAIL, the name escaped.
    _, lines, _ = plain_lines(korvane, cwd, ["detect"] + names)
    shown = {name: name for name in names}
    shown[ODD_NAME] = ODD_SHOWN
    expected = []
    for record in records:
        name = shown[record["path"]["text"]]
        if record["type"] == "file":
            expected.append("%s\t%s\t%s" % (name, record["verdict"], record["detail"]))
        elif record["type"] == "skipped":
            expected.append("%s\tskipped\t%s" % (name, record["reason"]))
    assert lines == expected, (lines, expected)
    assert all("\x1b" not in line and "\x1c" not in line and "\x7f" not in line for line in lines)


def check_error_names(korvane, cwd):
    """An error names the file escaped on standard error and whole in its record."""
    gone = "gone\x1b\x1c\x1f.txt"
    for command in (["detect"], ["convert", "-t", "utf-8"]):
        status, out, err = run(korvane, cwd, command + [gone])
        assert (status, out) == (2, b""), (status, out)
        assert err == b"korvane: gone\\x1b\\x1c\\x1f.txt: No such file or directory\n", err
        status, records, summary, err = records_of(korvane, cwd, command + [gone])
        assert records == [{"type": "error", "path": {"text": gone},
                            "message": "No such file or directory"}], records
        check_summary(summary, records, 2, 0, 0, 1)


def converted_files(cwd):
    files = {}
    for folder, _, names in os.walk(cwd):
        for name in names:
            path = os.path.join(folder, name)
            if name != "fifo":
                files[os.path.relpath(path, cwd)] = open(path, "rb").read()
    return files


def check_convert(korvane, cwd):
    names = sorted(FILES) + ["fifo", "missing.txt"]
    before = converted_files(cwd)
    args = ["convert", "-t", "utf-8", "-b", ".orig"] + names
    for dry in (True, False):
        status, records, summary, err = records_of(korvane, cwd, args[:1] + ["-n"] * dry + args[1:])
        assert status == 2, status
        by_name = {record["path"]["text"]: record for record in records if record["path"]}
        for name, (data, verdict, charset, _) in FILES.items():
            record = by_name[name]
            want = {"type": "file", "path": {"text": name}, "dry_run": dry, "verdict": verdict,
                    "substitutions": 0, "repaired": None, "differ": None}
            if verdict in ("cp775", "iso-8859-13", "windows-1257"):
                want.update(action="converted", **{"from": charset, "to": "utf-8"},
                            backup={"text": name + ".orig"},
                            message="%s -> utf-8%s" % (charset, " (dry run)" if dry else ""))
            elif verdict in ("utf-8", "ascii"):
                want.update(action="unchanged", **{"from": None, "to": None}, backup=None,
                            message="already utf-8" if verdict == "utf-8" else "ascii, nothing to change")
            else:
                want.update(action="left", **{"from": None, "to": None}, backup=None)
            message = record.pop("message")
            if "message" in want:
                assert message == want.pop("message"), (name, message)
            assert record == want, (record, want)
        assert by_name["fifo"] == {"type": "skipped", "path": {"text": "fifo"},
                                   "reason": "not a regular file"}, by_name["fifo"]
        assert by_name["missing.txt"]["type"] == "error", by_name["missing.txt"]
        # Converted and unchanged are done; the binary file, the short one, the mojibake and the
        # FIFO left.
        check_summary(summary, records, 2, 7, 4, 1)
        after = converted_files(cwd)
        if dry:
            assert after == before, "a dry run changes nothing"
    for name, (data, verdict, charset, _) in FILES.items():
        if verdict in ("cp775", "iso-8859-13", "windows-1257"):
            assert after[name + ".orig"] == data, name
            assert after[name] == data.decode(charset).encode("utf-8"), name
        else:
            assert after[name] == data and name + ".orig" not in after, name
    # Repaired with a backup: from and to are UTF-8, the chain undone named, the backup the
    # file as it was.
    data = FILES["mojibake.txt"][0]
    status, records, summary, err = records_of(
        korvane, cwd, ["convert", "--repair", "-t", "utf-8", "-b", ".orig", "mojibake.txt"])
    assert status == 0, (status, err)
    assert records == [{"type": "file", "path": {"text": "mojibake.txt"}, "action": "converted",
                        "dry_run": False, "verdict": "mojibake", "from": "utf-8", "to": "utf-8",
                        "message": "mojibake (cp775 read as cp437), repaired",
                        "backup": {"text": "mojibake.txt.orig"}, "substitutions": 0,
                        "repaired": CHAIN, "differ": None}], records
    check_summary(summary, records, 0, 1, 0, 0)
    assert open(os.path.join(cwd, "mojibake.txt"), "rb").read() == TEXT.encode("utf-8")
    assert open(os.path.join(cwd, "mojibake.txt.orig"), "rb").read() == data
    # And back: from and to the other way round, each file named with its own page.
    for name, (data, verdict, charset, _) in FILES.items():
        if verdict not in ("cp775", "iso-8859-13", "windows-1257"):
            continue
        status, records, summary, err = records_of(
            korvane, cwd, ["convert", "-f", "utf-8", "-t", charset, name])
        assert status == 0, (status, err)
        assert records == [{"type": "file", "path": {"text": name}, "action": "converted",
                            "dry_run": False, "verdict": None, "from": "utf-8", "to": charset,
                            "message": "utf-8 -> " + charset, "backup": None,
                            "substitutions": 0, "repaired": None, "differ": None}], records
        check_summary(summary, records, 0, 1, 0, 0)
        assert open(os.path.join(cwd, name), "rb").read() == data, name
    # The plain lines say what the records say, the odd name escaped; errors go to stderr alone.
    status, records, _, _ = records_of(korvane, cwd, ["convert", "-n", "-t", "utf-8"] + names)
    _, lines, err = plain_lines(korvane, cwd, ["convert", "-n", "-t", "utf-8"] + names)
    expected = []
    for record in records:
        name = record["path"]["text"]
        name = ODD_SHOWN if name == ODD_NAME else name
        if record["type"] == "file":
            expected.append("%s: %s" % (name, record["message"]))
        elif record["type"] == "skipped":
            expected.append("%s: %s, skipped" % (name, record["reason"]))
    assert lines == expected, (lines, expected)
    assert err == b"korvane: missing.txt: No such file or directory\n", err


def check_substitutions_are_the_files_own(korvane, cwd):
    """A repaired file made no substitutions, whatever the file before it on the same thread did."""
    os.mkdir(os.path.join(cwd, "counts"))
    with open(os.path.join(cwd, "counts", "a.txt"), "wb") as f:
        f.write(("Жук ир " + TEXT).encode("utf-8"))
    with open(os.path.join(cwd, "counts", "b.txt"), "wb") as f:
        f.write(FILES["mojibake.txt"][0])
    status, records, _, err = records_of(
        korvane, cwd, ["convert", "-n", "-j", "1", "--repair", "--substitute", "-t",
                       "windows-1257", "counts/a.txt", "counts/b.txt"])
    assert status == 0, (status, err)
    assert [record["substitutions"] for record in records] == [5, 0], records
    assert records[1]["repaired"] == CHAIN, records


def main():
    korvane = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as cwd:
        os.mkdir(os.path.join(cwd, "sub"))
        for name, (data, *_) in FILES.items():
            with open(os.path.join(cwd, name), "wb") as f:
                f.write(data)
        os.mkfifo(os.path.join(cwd, "fifo"))
        check_detect(korvane, cwd)
        check_error_names(korvane, cwd)
        check_convert(korvane, cwd)
        check_substitutions_are_the_files_own(korvane, cwd)
    print("ok: every field as the run did it")


if __name__ == "__main__":
    main()
