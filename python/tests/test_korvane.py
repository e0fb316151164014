"""The korvane module against the programs and codecs it must agree with: vrk's report and
conversion, iconv's decoding of the sample, Python's own codecs for the code pages it has."""

import codecs
import io
import os
import pathlib
import subprocess

import pytest

import korvane

SAMPLE = (pathlib.Path(__file__).parents[2] / "samples" / "laiskas-775.txt").read_bytes()
VRK = os.environ.get("KORVANE_VRK")
LETTERS = "ĄČĘĖĮŠŲŪŽąčęėįšųūž"
# The code pages Python lacks, under the names the module registers.
NEW_CODECS = ["cp770", "cp771", "kbl", "cp772", "cp773", "cp774"]
# The others, with Python's own codec for each.
PYTHON_CODECS = {"cp775": "cp775", "iso-8859-13": "iso8859_13", "windows-1257": "cp1257",
                 "iso-8859-4": "iso8859_4"}


def defined_bytes(charset):
    """The bytes the code page defines, and their text."""
    data = bytes(range(256))
    text = korvane.decode(data, charset, errors="replace")
    kept = [i for i, c in enumerate(text) if c != "\ufffd"]
    return bytes(kept), "".join(text[i] for i in kept)


def test_verdict_on_the_sample_names_cp775_with_the_report_rows():
    verdict = korvane.detect(SAMPLE)
    assert (verdict.kind, verdict.codepage) == ("codepage", "cp775")
    assert str(verdict).startswith("CP775 (")
    assert 0 < verdict.confidence <= 100
    assert verdict.size == len(SAMPLE)
    assert verdict.rows[0].charset == "772/774/775"
    assert verdict.rows[0].unique and verdict.rows[0].exclusive
    assert [row.percent for row in verdict.rows] == sorted((row.percent for row in verdict.rows),
                                                           reverse=True)


@pytest.mark.parametrize("data, kind", [
    (b"", "ascii"),
    (b"Labas rytas\r\n", "ascii"),
    ("Labas, ąžuolai\n".encode(), "utf-8"),
    (b"Labas\x00\x00\x00\x00rytas", "binary"),
    (bytearray(b"Labas rytas"), "ascii"),
    (memoryview("žemė".encode()), "utf-8"),
])
def test_verdict_kinds(data, kind):
    verdict = korvane.detect(data)
    assert verdict.kind == kind
    assert verdict.codepage is None
    assert str(verdict) == kind


@pytest.mark.skipif(VRK is None, reason="KORVANE_VRK names no vrk")
@pytest.mark.parametrize("data", [SAMPLE, b"", b"no letters here\xff", SAMPLE[:40]])
def test_report_is_what_vrk_prints(tmp_path, data):
    path = tmp_path / "input.txt"
    path.write_bytes(data)
    printed = subprocess.run([VRK, str(path)], capture_output=True, check=True).stdout
    name_line = str(path).encode() + b"\r\n"
    assert printed.startswith(name_line)
    assert korvane.report(data) == printed[len(name_line):]


@pytest.mark.skipif(VRK is None, reason="KORVANE_VRK names no vrk")
@pytest.mark.parametrize("source, target", [("775", "lat7"), ("772", "ascii"), ("kbl", "770")])
def test_translate_is_what_vrk_c_writes(source, target):
    written = subprocess.run([VRK, "-c", source, target, "-"], input=SAMPLE, capture_output=True,
                             check=True).stdout
    assert korvane.translate(SAMPLE, source, target) == written


def test_translate_refuses_unknown_names_and_ascii_as_source():
    for source, target in [("775", "utf-9"), ("ascii", "775"), ("", "lat7")]:
        with pytest.raises(ValueError):
            korvane.translate(b"x", source, target)


def test_decode_auto_gives_what_iconv_gives():
    expected = subprocess.run(["iconv", "-f", "CP775", "-t", "UTF-8"], input=SAMPLE,
                              capture_output=True, check=True).stdout.decode()
    assert korvane.decode(SAMPLE) == expected
    assert korvane.decode(SAMPLE, "IBM775") == expected
    assert korvane.decode(b"plain") == "plain"
    assert korvane.decode("ąžuolas".encode()) == "ąžuolas"


def test_decode_auto_refuses_a_verdict_that_names_no_charset():
    with pytest.raises(ValueError, match="binary"):
        korvane.decode(b"\x00\x00\x00\x00\x00\x00")


@pytest.mark.parametrize("charset, python_codec", PYTHON_CODECS.items())
def test_decode_and_encode_agree_with_pythons_own_codec(charset, python_codec):
    data, text = defined_bytes(charset)
    assert len(data) >= 128
    assert text == data.decode(python_codec)
    assert korvane.encode(text, charset) == data


@pytest.mark.parametrize("charset", NEW_CODECS)
def test_every_defined_byte_round_trips_and_the_letters_are_there(charset):
    data, text = defined_bytes(charset)
    assert korvane.encode(text, charset) == data
    assert set(LETTERS) <= set(text)
    assert text[:128] == bytes(range(128)).decode("ascii")


def test_decode_errors_name_the_byte_and_its_offset():
    data, _ = defined_bytes("windows-1257")
    undefined = next(b for b in range(256) if b not in data)
    with pytest.raises(UnicodeDecodeError) as error:
        korvane.decode(b"abc" + bytes([undefined]) + b"d", "cp1257")
    assert (error.value.start, error.value.end) == (3, 4)
    assert error.value.object[error.value.start] == undefined
    replaced = korvane.decode(b"abc" + bytes([undefined]), "cp1257", errors="replace")
    assert replaced == "abc\ufffd"


def test_encode_errors_name_the_character_and_its_index():
    with pytest.raises(UnicodeEncodeError) as error:
        korvane.encode("ąčę€ž", "cp775")
    assert (error.value.start, error.value.end) == (3, 4)
    assert error.value.object[error.value.start] == "€"
    assert korvane.encode("ąčę€ž", "cp775", errors="replace") == "ąčę?ž".encode("cp775")
    with pytest.raises(UnicodeEncodeError):
        korvane.encode("a\udc80", "cp775")


def test_unknown_names_and_error_modes_are_refused():
    with pytest.raises(ValueError):
        korvane.decode(b"x", "cp999")
    with pytest.raises(ValueError):
        korvane.encode("x", "775")  # a registry entry, not a code page
    with pytest.raises(ValueError):
        korvane.decode(b"x", "cp775", errors="ignore")
    with pytest.raises(TypeError):
        korvane.detect("text, not bytes")
    with pytest.raises(BufferError):
        korvane.detect(memoryview(b"not contiguous")[::2])


@pytest.mark.parametrize("name", NEW_CODECS + ["CP771", "KBL", "cp-773"])
def test_registered_codecs_decode_like_the_library(name):
    charset = "cp771" if name.lower() == "kbl" else name.lower().replace("-", "")
    data = bytes(range(256))
    assert data.decode(name, errors="replace") == korvane.decode(data, charset, errors="replace")
    defined, text = defined_bytes(charset)
    assert text.encode(name) == defined
    assert LETTERS.encode(name).decode(name) == LETTERS


def test_registered_codecs_work_with_error_handlers_streams_and_pieces():
    data, text = defined_bytes("cp771")
    assert codecs.lookup("kbl").name == "cp771"
    assert "a€b".encode("cp771", errors="xmlcharrefreplace") == b"a&#8364;b"
    decoder = codecs.getincrementaldecoder("cp771")()
    assert "".join(decoder.decode(data[i:i + 7]) for i in range(0, len(data), 7)) == text
    stream = io.TextIOWrapper(io.BytesIO(data), encoding="cp771", newline="")
    assert stream.read() == text
    with pytest.raises(LookupError):
        codecs.lookup("cp779")


def test_code_page_list_names_iconv_and_python_spellings():
    listed = korvane.codepages()
    assert ("cp775", "CP775", "cp775") in listed
    assert ("koi8-r", "KOI8-R", "koi8_r") in listed
    assert len(listed) == 20
    for name, iconv_name, python_name in listed:
        assert korvane.decode(b"Labas", iconv_name) == "Labas"
        assert codecs.lookup(python_name)


def test_pages_python_has_decode_as_pythons_own_codec():
    every_byte = bytes(range(256))
    for name, _, python_name in korvane.codepages()[9:]:
        assert korvane.decode(every_byte, name, errors="replace") == every_byte.decode(
            python_name, errors="replace"), name
