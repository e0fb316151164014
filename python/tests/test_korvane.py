"""The korvane module against the programs and codecs it must agree with: vrk's report and
conversion, iconv's decoding of the sample, Python's own codecs for the code pages it has."""

import codecs
import dataclasses
import io
import json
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


@pytest.mark.parametrize("call", [
    lambda: korvane.decode(b"x", "cp999"),
    lambda: korvane.encode("x", "775"),  # a registry entry, not a code page
    lambda: korvane.translate(b"x", "775", "cp999"),
    lambda: korvane.translate(b"x", "ascii", "775"),  # ascii only as the target
])
def test_unknown_names_are_lookup_errors_rooted_in_korvane_error(call):
    with pytest.raises(korvane.UnknownCharsetError) as error:
        call()
    assert isinstance(error.value, LookupError)
    assert isinstance(error.value, ValueError)  # what the module raised before
    assert isinstance(error.value, korvane.Error)


@pytest.mark.parametrize("call", [korvane.detect, korvane.report, korvane.decode,
                                  lambda data: korvane.Detector().feed(data)])
def test_text_where_bytes_belong_is_a_type_error_that_says_so(call):
    with pytest.raises(TypeError, match="^expected a bytes-like object, got str$"):
        call("text, not bytes")
    with pytest.raises(TypeError, match="^expected a bytes-like object, got int$"):
        call(5)


def test_unknown_error_handlers_and_strided_buffers_are_refused():
    with pytest.raises(LookupError):
        korvane.decode(b"x", "cp775", errors="no-such-handler")
    with pytest.raises(BufferError):
        korvane.detect(memoryview(b"not contiguous")[::2])
    with pytest.raises(TypeError):
        korvane.encode(b"bytes", "cp775")


@pytest.mark.parametrize("errors", ["strict", "replace", "ignore", "backslashreplace",
                                    "surrogateescape"])
@pytest.mark.parametrize("charset, python_codec", [("cp1257", "cp1257"),
                                                   ("cp775", "cp775")])
def test_decode_takes_every_error_handler_as_pythons_codecs_do(errors, charset, python_codec):
    data, _ = defined_bytes(charset)
    undefined = next(b for b in range(256) if b not in data) if charset == "cp1257" else None
    sample = b"Labas " + (bytes([undefined]) if undefined is not None else b"") + "žąsie".encode(
        python_codec)
    try:
        expected = sample.decode(python_codec, errors)
    except UnicodeDecodeError:
        with pytest.raises(UnicodeDecodeError):
            korvane.decode(sample, charset, errors)
        return
    assert korvane.decode(sample, charset, errors) == expected


@pytest.mark.parametrize("errors", ["ignore", "xmlcharrefreplace", "backslashreplace"])
def test_encode_takes_every_error_handler_as_pythons_codecs_do(errors):
    assert korvane.encode("Ąžuolas 5 €", "cp775", errors) == "Ąžuolas 5 €".encode("cp775", errors)
    assert korvane.encode("Ąžuolas 5 €", "cp771", errors) == "Ąžuolas 5 €".encode("cp771", errors)


def test_decode_drops_a_utf8_byte_order_mark_as_utf8_sig_does():
    data = codecs.BOM_UTF8 + "Ąžuolas".encode()
    assert korvane.decode(data) == "Ąžuolas"
    assert korvane.detect(data)["encoding"] == "utf-8-sig"
    assert korvane.detect("Ąžuolas".encode())["encoding"] == "utf-8"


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
    assert len(set(listed)) == len(listed) == korvane._native.codepage_count
    for name, iconv_name, python_name in listed:
        assert korvane.decode(b"Labas", iconv_name) == "Labas"
        assert codecs.lookup(python_name)


def test_other_languages_are_named_with_their_page():
    text = ("Съешь же ещё этих мягких французских булок, да выпей чаю. " * 8).encode("koi8_r")
    result = korvane.detect(text)
    assert (result.kind, result.codepage, result["language"]) == ("codepage", "koi8-r", "Russian")
    assert korvane.decode(text) == text.decode("koi8_r")


def test_repair_undoes_each_wrong_reading_and_leaves_clean_text_alone():
    text = "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus. Čia gražu.\r\n" * 3
    for broken, chain in [
        (text.encode("cp775").decode("cp437"), ("cp775", "cp437")),
        (text.encode("utf-8").decode("cp1252"), ("utf-8", "windows-1252")),
        (text.encode("utf-8").decode("cp1252").encode("utf-8").decode("cp1252"),
         ("utf-8", "windows-1252", "windows-1252")),
    ]:
        assert korvane.detect(broken.encode()).chain == chain
        assert korvane.repair(broken) == text
        assert korvane.repair(broken.encode()) == text.encode()
    # A byte lost (U+FFFD) past the part the verdict looks at: no exact reverse, nothing guessed.
    lossy = text.encode("cp775").decode("cp437") * 12 + "\ufffd"
    with pytest.raises(ValueError):
        korvane.repair(lossy)
    clean = text + "„Citata“ – brūkšnys, ≤ 5, ┌──┐ Müller, Rīga, naïve.\r\n"
    assert korvane.detect(clean.encode()).kind == "utf-8"
    assert korvane.repair(clean) == clean


def test_pages_python_has_decode_as_pythons_own_codec():
    every_byte = bytes(range(256))
    for name, _, python_name in korvane.codepages()[9:]:
        assert korvane.decode(every_byte, name, errors="replace") == every_byte.decode(
            python_name, errors="replace"), name


SAMPLES = pathlib.Path(__file__).parents[2] / "samples"


@pytest.mark.parametrize("name, encoding, language", [
    ("laiskas-775.txt", "cp775", "Lithuanian"),
    ("kvietimas-1257.txt", "cp1257", "Lithuanian"),
    ("pasaka-771.txt", "cp771", "Lithuanian"),
    ("sarasas-utf8.txt", "utf-8", ""),
])
def test_the_verdict_reads_as_chardets_mapping_and_opens_the_file(name, encoding, language):
    path = SAMPLES / name
    result = korvane.detect(path.read_bytes())
    assert dict(result) == {"encoding": encoding, "confidence": 1.0, "language": language}
    assert result["encoding"] == result.encoding
    with open(path, encoding=result["encoding"], newline="") as file:
        assert file.read() == korvane.decode(path.read_bytes())
    assert korvane.from_path(path) == result
    assert korvane.from_path(str(path)) == result


@pytest.mark.parametrize("data, encoding, confidence", [
    (b"", "ascii", 1.0),
    (b"Labas", "ascii", 1.0),
    (b"\x00\x00\x00\x00", None, 0.0),
    (b"price \xa4\xa4 5", None, 0.0),  # high bytes, no letter code
])
def test_the_mapping_says_none_only_when_nothing_can_be_said(data, encoding, confidence):
    result = korvane.detect(data)
    assert (result["encoding"], result["confidence"]) == (encoding, confidence)
    with pytest.raises(KeyError):
        result["charset"]


def test_a_too_short_verdict_still_names_its_likeliest_page_with_a_low_confidence():
    result = korvane.detect("Ąžuolas".encode("cp1257"))
    assert result.kind == "too-short"
    assert result["encoding"] is not None
    codecs.lookup(result["encoding"])
    assert 0.0 <= result["confidence"] < 1.0


class Pieces(io.RawIOBase):
    """A file that gives at most `limit` bytes a read and remembers the largest read asked."""

    def __init__(self, data, limit):
        self.data, self.limit, self.largest = io.BytesIO(data), limit, 0

    def readable(self):
        return True

    def read(self, size=-1):
        self.largest = max(self.largest, size)
        assert size > 0, "the whole file was asked for"
        return self.data.read(min(size, self.limit))


def test_the_stream_verdict_is_the_whole_buffers_in_any_pieces():
    data = SAMPLE * 300
    whole = korvane.detect(data)
    detector = korvane.Detector()
    assert detector.result is None
    for i in range(0, len(data), 97):
        detector.feed(data[i:i + 97])
    assert detector.close() == whole and detector.result == whole and detector.done
    detector.feed(b"\x00\x00\x00\x00")  # after close, until reset
    assert detector.close() == whole
    detector.reset()
    detector.feed(codecs.BOM_UTF8[:1])
    detector.feed(codecs.BOM_UTF8[1:] + "žąsis".encode())
    assert detector.close()["encoding"] == "utf-8-sig"
    file = Pieces(data, 1000)
    assert korvane.from_fp(file) == whole
    assert file.largest <= 1 << 16


def test_help_shows_an_example_for_every_public_call():
    for name in korvane.__all__:
        if name == "__version__":
            continue
        assert ">>> " in (getattr(korvane, name).__doc__ or ""), name
    assert ">>> " in korvane.__doc__


def test_the_examples_in_the_docstrings_run(monkeypatch):
    import doctest
    monkeypatch.chdir(SAMPLES)
    failed, attempted = doctest.testmod(korvane, extraglobs={"korvane": korvane})
    assert attempted > 20 and failed == 0


def test_the_registered_codecs_are_the_library_pages_python_lacks():
    lacking = {"cp770", "cp771", "cp772", "cp773", "cp774"}
    for _, _, python_name in korvane.codepages():
        ours = codecs.lookup(python_name).encode.__module__ == "korvane"
        assert ours == (python_name in lacking), python_name


def test_the_librarys_aliases_of_those_pages_name_them_too():
    for alias, page in [("kbl", "cp771"), ("IBM771", "cp771"), ("cscp770", "cp770"),
                        ("ibm-774", "cp774")]:
        assert codecs.lookup(alias).name == page, alias
    assert codecs.lookup("ibm775").encode.__module__ != "korvane"  # Python's own cp775


def test_encode_replaces_lone_surrogates_as_pythons_codecs_do():
    for errors in ("replace", "ignore", "backslashreplace"):
        assert korvane.encode("a\ud800b\u20ac", "cp775", errors) == "a\ud800b\u20ac".encode(
            "cp775", errors)
    with pytest.raises(UnicodeEncodeError):
        korvane.encode("a\ud800b", "cp775")


def test_unknown_names_are_told_by_the_librarys_status():
    with pytest.raises(korvane.UnknownCharsetError):
        korvane.translate(b"x", "unknown-entry", "775")
    with pytest.raises(korvane.UnknownCharsetError):
        korvane.translate(b"x", "775", "unknown-entry")
    with pytest.raises(korvane.UnknownCharsetError):
        korvane.decode(b"x", "unknown-page")


def test_a_detector_shared_by_threads_takes_their_pieces_in_turn():
    import threading
    text = "Žąsys skrenda į pietus, o vėjas ūžia.\n".encode("cp775") * 50
    detector = korvane.Detector()
    threads = [threading.Thread(target=lambda: [detector.feed(text) for _ in range(20)])
               for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    whole = korvane.detect(text * 80)
    result = detector.close()
    assert (result.kind, result.codepage, result.size) == (whole.kind, whole.codepage, whole.size)


def test_decode_follows_the_librarys_plan_for_each_verdict():
    lt = "Žąsys skrenda į pietus, o vėjas ūžia. Čia šiandien gražu.\n" * 3
    assert korvane.decode(b"plain") == "plain"
    assert korvane.decode(b"\xef\xbb\xbf" + lt.encode()) == lt
    assert korvane.decode(lt.encode("cp775")) == lt
    for data, kind in ((b"\x00\x00\x00\x00", "binary"),
                       (lt.encode("cp775").decode("cp437").encode(), "mojibake")):
        with pytest.raises(korvane.UndetectableError, match=f"the verdict is {kind}"):
            korvane.decode(data)


KORVANE = os.environ.get("KORVANE_PROGRAM")
TEXT = "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus.\n"
# One input of each kind the verdict gives, and of the fields it fills.
VERDICT_INPUTS = {
    "cp775": TEXT.encode("cp775"),
    "windows-1257": ("„" + TEXT.strip() + "“\n").encode("cp1257"),
    "latvian": "Šodien zosis lido uz dienvidiem, un vējš šalc pār ezeru.\n".encode("cp1257"),
    "russian": "Сегодня гуси летят на юг, а ветер шумит над озером.\n".encode("cp866"),
    "unclear": b"\xcf\xd0sys ir \xd3gl\xd3 na\x8bve\n",
    "too-short": b"Labas \xe8ia.\n",
    "no-letters": b"Kaina 5\xa0Lt.\n",
    "mojibake": TEXT.encode("cp775").decode("cp437").encode("utf-8"),
    "utf-8": TEXT.encode("utf-8"),
    "utf-8-sig": b"\xef\xbb\xbf" + TEXT.encode("utf-8"),
    "utf-8-cut": TEXT.encode("utf-8") + "ž".encode("utf-8")[:1],
    "ascii": b"plain words\n",
    "binary": b"\x00\x01\x02binary",
    "page": ('<html><head><meta charset="iso-8859-1"></head><body><p>„' + TEXT.strip() * 3
             + '“</p></body></html>\n').encode("cp1257"),
    "xml": ('<?xml version="1.0" encoding="windows-1257"?>\n<a>' + TEXT * 3 + "</a>\n").encode(
        "cp1257"),
}


@pytest.mark.skipif(KORVANE is None, reason="KORVANE_PROGRAM names no korvane")
@pytest.mark.parametrize("name", sorted(VERDICT_INPUTS))
def test_every_field_and_the_mapping_say_the_librarys_verdict(name, tmp_path):
    data = VERDICT_INPUTS[name]
    (tmp_path / "input").write_bytes(data)
    printed = subprocess.run([KORVANE, "detect", "--json", "input"], cwd=tmp_path,
                             capture_output=True).stdout
    record = json.loads(printed.split(b"\n")[0])
    verdict = korvane.detect(data)
    kinds = {"codepage": record["charset"], "utf-8": "utf-8"}
    assert record["verdict"] == kinds.get(verdict.kind, verdict.kind), (record, verdict)
    assert verdict.codepage == (record["charset"] if verdict.kind == "codepage" else None)
    assert verdict.confidence == record["confidence"]
    assert verdict.runner_up == record["runner_up"]
    assert verdict.runner_up_confidence == (record["runner_up_confidence"] or 0)
    assert verdict.size == record["size"] == len(data)
    assert list(verdict.chain) == record["chain"]
    assert verdict.utf8_cut == record["utf8_cut"] == (name == "utf-8-cut")
    declared = None if verdict.declared is None else dataclasses.asdict(verdict.declared)
    assert declared == record["declared"], (declared, record)
    languages = {"lt": "Lithuanian", "lv": "Latvian", "ru": "Russian"}
    want_language = languages[record["language"]] if verdict.kind == "codepage" else ""
    assert verdict.language == want_language
    # The mapping: the page to open the bytes with and the confidence of that very page.
    codecs_of = {"cp775": "cp775", "windows-1257": "cp1257", "iso-8859-13": "iso8859_13",
                 "cp866": "cp866", "iso-8859-4": "iso8859_4"}
    if verdict.kind == "codepage":
        want = (codecs_of[record["charset"]], record["confidence"] / 100)
    elif verdict.kind in ("unclear", "too-short"):
        # The likeliest page, marked as a weak guess below 0.5.
        want = (codecs_of[record["runner_up"]],
                round(0.1 + 0.39 * record["runner_up_confidence"] / 100, 2))
        assert want[1] < 0.5
    elif verdict.kind == "utf-8":
        want = ("utf-8-sig" if data.startswith(b"\xef\xbb\xbf") else "utf-8", 1.0)
    elif verdict.kind == "ascii":
        want = ("ascii", 1.0)
    else:
        want = (None, 0.0)
    assert (verdict["encoding"], verdict["confidence"], verdict["language"]) == (
        *want, want_language), (name, record)
    assert dict(verdict) == {"encoding": want[0], "confidence": want[1],
                             "language": want_language}


def test_a_documents_declaration_is_told_and_rewritten_as_korvane_does():
    sentences = ("„Vakar mes ėjome per tiltą ir matėme, kaip žvejai traukia tinklus.“ "
                 "Šiandien vėjas ūžia, o žąsys skrenda į pietus. ") * 4
    page = f'<html><head><meta charset="iso-8859-1"></head><body><p>{sentences}</p></body>'
    verdict = korvane.detect(page.encode("cp1257"))
    assert verdict.codepage == "windows-1257"
    assert verdict.declared == korvane.Declared("iso-8859-1", "windows-1252", "meta", False)
    assert korvane.detect(sentences.encode("cp1257")).declared is None
    text = korvane.decode(page.encode("cp1257"))
    assert text == page
    rewritten = korvane.rewrite_declaration(text.encode("utf-8"))
    assert rewritten == page.replace('charset="iso-8859-1"', 'charset="utf-8"').encode("utf-8")
    # Only the declaration: the same words in the body stay.
    body = b'<p>charset=windows-1257</p>'
    assert korvane.rewrite_declaration(body) == body


def test_a_chardet_style_loop_converts_only_what_the_verdict_decided(tmp_path):
    # The loop scripts write with chardet: take encoding when confidence is 0.5 or more.
    sentence = "Šiandien žąsys skrenda į pietus, o vėjas ūžia per ežerą ir laukus.\n"
    folder = {
        "cp775.txt": (sentence * 3).encode("cp775"),
        "cp1257.txt": ("„" + sentence.strip() + "“\n").encode("cp1257"),
        "utf8.txt": sentence.encode("utf-8"),
        "unclear.txt": b"\xcf\xd0sys ir \xd3gl\xd3 na\x8bve\n",
        "too-short.txt": b"Labas \xe8ia.\n",
        "short-1257.txt": "Ąžuolas".encode("cp1257"),
    }
    for name, data in folder.items():
        (tmp_path / name).write_bytes(data)
    converted = {}
    for path in sorted(tmp_path.iterdir()):
        data = path.read_bytes()
        result = korvane.detect(data)
        assert 0.0 <= result["confidence"] <= 1.0
        if result["encoding"] is not None and result["confidence"] >= 0.5:
            converted[path.name] = data.decode(result["encoding"])
        elif result.kind in ("unclear", "too-short"):
            # The weak guess is still the likeliest page, one Python opens.
            codecs.lookup(result["encoding"])
            assert result["confidence"] < 0.5, (path.name, dict(result))
    assert converted == {"cp775.txt": sentence * 3, "cp1257.txt": "„" + sentence.strip() + "“\n",
                         "utf8.txt": sentence}


@pytest.mark.parametrize("character", ["ž", "„", "😀"])
def test_a_utf8_file_cut_inside_its_last_character_is_utf8_with_the_cut_named(character):
    text = "Šiandien žąsys skrenda į pietus. ".encode("utf-8")
    for cut in range(1, len(character.encode("utf-8"))):
        data = text + character.encode("utf-8")[:cut]
        result = korvane.detect(data)
        assert (result.kind, result.utf8_cut, result["encoding"]) == ("utf-8", True, "utf-8")
        detector = korvane.Detector()
        for byte in data:
            detector.feed(bytes([byte]))
        assert detector.close() == result
    assert korvane.detect(text).utf8_cut is False
