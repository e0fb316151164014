"""Lithuanian text in the legacy 8-bit charsets, through libkorvane.

detect(data)                    the charset verdict, with the rows of the detection report
report(data)                    the detection report, the bytes vrk prints
translate(data, source, target) the 18 letter codes of one charset replaced by another's
decode(data, charset="auto")    code page bytes to text
encode(text, charset)           text to code page bytes

Importing the module also registers the codecs Python lacks: cp770, cp771, kbl (another name
for cp771), cp772, cp773 and cp774, so that b"...".decode("cp771") works.
"""

import codecs
from dataclasses import dataclass, field
from typing import List, Optional

from . import _native

__all__ = [
    "Row",
    "Verdict",
    "codepages",
    "decode",
    "detect",
    "encode",
    "report",
    "translate",
    "__version__",
]

__version__ = _native.version()


@dataclass(frozen=True)
class Row:
    """One line of the detection report: a charset and its share of the letter bytes seen."""

    charset: str  # as the report names it: "772/774/775"
    percent: int
    score: int  # letter bytes this charset explains
    unique: bool  # "*": it holds a letter code no other charset has
    exclusive: bool  # "!": every letter code seen is one of its own
    seen: bytes  # its letter codes where seen (in its own charset), "." elsewhere


@dataclass(frozen=True)
class Verdict:
    """What the bytes are: kind is "ascii", "utf-8", "codepage", "unclear", "no-letters" or
    "binary"; for "codepage", codepage names it ("cp775"), with a confidence of 0 to 100."""

    kind: str
    codepage: Optional[str]
    confidence: int
    runner_up: Optional[str]
    runner_up_confidence: int
    size: int  # bytes looked at
    letters: int  # letter bytes seen
    rows: List[Row] = field(default_factory=list)

    def __str__(self):
        if self.kind != "codepage":
            return self.kind
        text = f"{self.codepage.upper()} ({self.confidence}%"
        if self.runner_up is not None and self.runner_up_confidence > 0:
            text += f", then {self.runner_up.upper()} {self.runner_up_confidence}%"
        return text + ")"


def detect(data) -> Verdict:
    """The verdict on a whole bytes-like object."""
    kind, codepage, confidence, runner_up, runner_up_confidence, size, letters, rows = (
        _native.detect(data)
    )
    return Verdict(kind, codepage, confidence, runner_up, runner_up_confidence, size, letters,
                   [Row(*row) for row in rows])


def report(data, whole_file: bool = True) -> bytes:
    """The detection report, byte for byte as vrk prints it for one file (the letter codes seen
    are in their own charsets, lines end in CR LF); whole_file=False words the no-letters line
    as vrk -q does."""
    return _native.report(data, whole_file)


def translate(data, source: str, target: str) -> bytes:
    """What vrk -c source target writes: the source charset's letter codes replaced by the
    target's, every other byte kept. Names as vrk takes them ("775", "lat7", "kbl", "ascii")."""
    return _native.translate(data, source, target)


def decode(data, charset: str = "auto", errors: str = "strict") -> str:
    """Code page bytes to text. charset is a code page name ("cp775", "ISO-8859-13", "cp1257",
    "kbl", ...) or "auto", which takes the verdict: ASCII, UTF-8 or a code page, and raises
    ValueError when the verdict names none. errors is "strict" (UnicodeDecodeError at a byte
    the code page leaves undefined) or "replace" (U+FFFD)."""
    substitute = _substitute(errors)
    if charset.lower() == "auto":
        verdict = detect(data)
        if verdict.kind in ("ascii", "utf-8"):
            return bytes(data).decode(verdict.kind, errors)
        if verdict.kind != "codepage":
            raise ValueError(f"the charset cannot be told: the verdict is {verdict.kind}")
        charset = verdict.codepage
    return _native.decode(data, charset, substitute)


def encode(text: str, charset: str, errors: str = "strict") -> bytes:
    """Text to code page bytes. errors is "strict" (UnicodeEncodeError at a character the code
    page lacks) or "replace" ("?")."""
    return _native.encode(text, charset, _substitute(errors))


def codepages():
    """The code pages the library knows, as (name, iconv name, Python codec name)."""
    return [_native.codepage(i)[:3] for i in range(_native.codepage_count)]


def _substitute(errors: str) -> bool:
    if errors not in ("strict", "replace"):
        raise ValueError(f'errors must be "strict" or "replace", not "{errors}"')
    return errors == "replace"


def _codec(name: str, characters) -> codecs.CodecInfo:
    # A charmap codec over the library's own table: every error handler works, as with the
    # code pages Python has.
    decoding_table = "".join("\ufffe" if c is None else chr(c) for c in characters)
    encoding_table = codecs.charmap_build(decoding_table)

    def encode_text(text, errors="strict"):
        return codecs.charmap_encode(text, errors, encoding_table)

    def decode_bytes(data, errors="strict"):
        return codecs.charmap_decode(data, errors, decoding_table)

    class IncrementalEncoder(codecs.IncrementalEncoder):
        def encode(self, text, final=False):
            return codecs.charmap_encode(text, self.errors, encoding_table)[0]

    class IncrementalDecoder(codecs.IncrementalDecoder):
        def decode(self, data, final=False):
            return codecs.charmap_decode(data, self.errors, decoding_table)[0]

    class StreamWriter(codecs.StreamWriter):
        def encode(self, text, errors="strict"):
            return encode_text(text, errors)

    class StreamReader(codecs.StreamReader):
        def decode(self, data, errors="strict"):
            return decode_bytes(data, errors)

    return codecs.CodecInfo(name=name, encode=encode_text, decode=decode_bytes,
                            incrementalencoder=IncrementalEncoder,
                            incrementaldecoder=IncrementalDecoder,
                            streamwriter=StreamWriter, streamreader=StreamReader)


def _register_codecs():
    # The code pages whose Python name no codec of Python's own answers to; kbl is cp771's.
    tables = {}
    for i in range(_native.codepage_count):
        name, _, python_name, _, characters = _native.codepage(i)
        if name in ("cp770", "cp771", "cp772", "cp773", "cp774"):
            tables[python_name] = characters
    if "cp771" in tables:
        tables["kbl"] = tables["cp771"]
    found = {}

    def search(name):
        key = name.lower().replace("-", "").replace("_", "")
        if key not in tables:
            return None
        if key not in found:
            found[key] = _codec("cp771" if key == "kbl" else key, tables[key])
        return found[key]

    codecs.register(search)


_register_codecs()
