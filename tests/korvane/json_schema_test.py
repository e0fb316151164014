"""Every line korvane prints with --json, over a large mixed run, validates against the JSON
Schema in korvane(1); the summary closes the run with the counts and the exit status, and every
path, text or bytes, names a file that is there.

Usage: json_schema_test.py KORVANE MAN_PAGE

The validator is Debian's python3-jsonschema: an implementation of the schema standard written
apart from the program, so a fault in korvane's JSON writer cannot hide behind the same fault in
the check.
"""

import base64
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

SENTENCES = (
    "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus.\n"
    "Ąžuolų giriose čiulba paukščiai; įlankoje gęsta ūkana.\n"
)


def schema_of(man_page):
    """The schema between the marks of the man page, with roff's escapes undone."""
    lines = open(man_page, encoding="utf-8").read().split("\n")
    start = lines.index('.\\" JSON schema begins')
    end = lines.index('.\\" JSON schema ends')
    body = [line for line in lines[start + 1 : end] if not line.startswith(".")]
    return json.loads("\n".join(body).replace("\\-", "-").replace("\\e", "\\"))


def write_tree(root):
    """Some thousands of files of every kind, names that are not UTF-8, a FIFO, an empty file."""
    for i in range(2400):
        folder = os.path.join(root, "d%d" % (i % 9), "e%d" % (i % 4))
        os.makedirs(folder, exist_ok=True)
        kind = i % 8
        name = os.path.join(folder, "f%d" % i)
        data = {
            0: SENTENCES.encode("cp775"),
            1: SENTENCES.encode("utf-8"),
            2: SENTENCES.encode("iso-8859-13"),
            3: b"Labas \xe8ia.\n",
            4: b"\x00\x01binary\x00",
            5: b"Kaina 5\xa0Lt.\n",
            6: b"",
            7: ("plain %d\n" % i).encode(),
        }[kind]
        with open(name + (".bin" if kind == 4 else ".txt"), "wb") as f:
            f.write(data)
    with open(os.path.join(root.encode(), b"d1", b"n\xff\xfe.txt"), "wb") as f:
        f.write(SENTENCES.encode("windows-1257"))
    os.mkfifo(os.path.join(root, "d2", "fifo"))


checked = 0  # lines validated, over all runs


def check_run(korvane, validator, cwd, args):
    run = subprocess.run([korvane] + args, cwd=cwd, capture_output=True, timeout=120)
    assert run.returncode in (0, 1, 2), run
    lines = run.stdout.split(b"\n")
    assert lines.pop() == b"", "the output ends with a newline"
    records = [json.loads(line) for line in lines]
    for record in records:
        validator.validate(record)
    summary = records.pop()
    assert summary["type"] == "summary", summary
    assert all(record["type"] != "summary" for record in records)
    assert summary["records"] == len(records), summary
    counted = summary["done"] + summary["left"] + summary["errors"]
    assert counted == len(records), summary
    assert summary["status"] == run.returncode, (summary, run.returncode)
    errors = [record for record in records if record["type"] == "error"]
    assert len(errors) == run.stderr.count(b"\n"), run.stderr
    for record in records:
        path = record["path"]
        if record["type"] == "error":
            continue
        name = path["text"].encode() if "text" in path else base64.b64decode(path["bytes"])
        assert os.path.lexists(os.path.join(cwd.encode(), name)), name
    kinds = {record["type"] for record in records}
    global checked
    checked += len(records) + 1
    return records, kinds, run.returncode


def main():
    korvane, man_page = os.path.abspath(sys.argv[1]), sys.argv[2]
    schema = schema_of(man_page)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.join(scratch, "tree")
        write_tree(tree)
        records, kinds, status = check_run(
            korvane, validator, scratch, ["detect", "-r", "--json", "tree", "missing.txt", "tree/d3"]
        )
        assert kinds == {"file", "skipped", "error"}, kinds
        assert status == 2
        assert any("bytes" in record["path"] for record in records if record["path"])
        verdicts = {record["verdict"] for record in records if record["type"] == "file"}
        assert {"cp775", "utf-8", "ascii", "binary", "too-short", "no-letters"} <= verdicts, verdicts
        _, _, status = check_run(korvane, validator, scratch, ["detect", "--json", "-q", "tree/d0/e0"])
        assert status == 2
        records, kinds, status = check_run(
            korvane, validator, scratch,
            ["convert", "-n", "-r", "--json", "-t", "utf-8", "-b", ".orig", "tree", "missing.txt"],
        )
        assert kinds == {"file", "skipped", "error"}, kinds
        actions = {record["action"] for record in records if record["type"] == "file"}
        assert actions == {"converted", "unchanged", "left"}, actions
        records, _, status = check_run(
            korvane, validator, scratch, ["convert", "-r", "--json", "-t", "utf-8", "-b", ".orig", "tree"]
        )
        assert status == 1
        assert any(record.get("backup") for record in records)
        with open(os.path.join(scratch, "box.txt"), "wb") as f:
            f.write("Lentelė ╔═╗ ir „kabutės“\n".encode("utf-8"))
        records, _, status = check_run(
            korvane, validator, scratch, ["convert", "--json", "--substitute", "-t", "iso-8859-4", "box.txt"]
        )
        assert status == 0
        assert records[0]["substitutions"] == 5, records[0]
        text = "Žąsys skrenda į pietus, o vėjas ūžia. Čia šiaurės pusėje ąžuolai ir ėglės.\n" * 3
        with open(os.path.join(scratch, "mojibake.txt"), "wb") as f:
            f.write(text.encode("cp775").decode("cp437").encode("utf-8"))
        records, _, status = check_run(
            korvane, validator, scratch, ["convert", "--json", "--repair", "-t", "utf-8", "mojibake.txt"]
        )
        assert status == 0
        assert records[0]["repaired"] == ["cp775", "cp437"], records[0]
        # --names: the name that is not UTF-8 as bytes, its new form as text (its backup's too).
        records, kinds, status = check_run(
            korvane, validator, scratch,
            ["convert", "-n", "-r", "--json", "-t", "utf-8", "--names-from", "windows-1257", "tree"],
        )
        renamed = [record for record in records if record["type"] == "name"]
        assert [record["new_name"] for record in renamed] == [
            {"text": "n˙ž.txt"}, {"text": "n˙ž.txt.orig"}], renamed
        assert renamed[0]["name"] == {"bytes": "bv/+LnR4dA=="}, renamed
        # Unclear: the first words where the competing readings differ, in the line and the record.
        with open(os.path.join(scratch, "unclear.txt"), "wb") as f:
            f.write(b"\xbeiandien \xd8\xd0sys skrenda \xd4 pietus, o v\xd3jas \xd7\xd8ia per e\xd8er\xd0 ir laukus. \x80 .\n")
        records, _, status = check_run(korvane, validator, scratch, ["convert", "--json", "-t", "utf-8", "unclear.txt"])
        assert records[0]["verdict"] == "unclear", records[0]
        differ = records[0]["differ"]
        assert len(differ) == 2 and "\u0106" in differ.values(), records[0]
        for page, word in differ.items():
            assert f'"{word}" ({page})' in records[0]["message"], records[0]
    print("ok: %d lines valid" % checked)


if __name__ == "__main__":
    main()
