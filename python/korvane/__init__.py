"""Lithuanian text in the legacy 8-bit code pages, through libkorvane.

detect(data)                    the verdict on bytes: also a chardet-style mapping
from_path(path), from_fp(file)  the verdict on a file, read in pieces
Detector()                      the verdict on a stream: feed(), close(), result
decode(data, charset="auto")    bytes to text, by the verdict or the code page named
encode(text, charset)           text to code page bytes
report(data)                    the detection report, the bytes vrk prints
translate(data, source, target) the 18 letter codes of one charset replaced by another's
codepages()                     the code pages the library knows

Importing the module also registers codecs for the library's code pages that Python lacks
(cp770, cp771 also as kbl, cp772, cp773, cp774, each also by the library's other names for it,
such as ibm771), so that open(path, encoding="cp771") works.

>>> import korvane
>>> result = korvane.detect("Labas, žąsiai".encode())
>>> result["encoding"], result["confidence"]
('utf-8', 1.0)
>>> korvane.decode(b"\\xdc\\xfduolas", "kbl")
'Ąžuolas'

Errors are korvane.Error: UnknownCharsetError (also LookupError) for a name no code page has,
UndetectableError when the bytes name no charset; text where bytes belong is a TypeError.
"""

import codecs
import os
from collections.abc import Iterator, Mapping
from dataclasses import dataclass, field
from typing import Any, BinaryIO, Dict, List, Optional, Tuple, Union

from . import _native

__all__ = [
    "Declared",
    "Detector",
    "Error",
    "Row",
    "UndetectableError",
    "UnknownCharsetError",
    "Verdict",
    "codepages",
    "decode",
    "detect",
    "encode",
    "from_fp",
    "from_path",
    "repair",
    "report",
    "rewrite_declaration",
    "translate",
    "__version__",
]

__version__ = _native.version()

# How much from_path and from_fp read at a time.
_PIECE = 1 << 16
_BOM = codecs.BOM_UTF8


class Error(Exception):
    """The root of the module's own exceptions.

    >>> try:
    ...     korvane.encode("x", "cp999")
    ... except korvane.Error as error:
    ...     print(type(error).__name__)
    UnknownCharsetError
    """


class UnknownCharsetError(Error, LookupError, ValueError):
    """No code page (or charset) has this name: a LookupError, as codecs.lookup raises.

    >>> korvane.decode(b"x", "cp999")
    Traceback (most recent call last):
      ...
    korvane.UnknownCharsetError: unknown code page: cp999
    """


class UndetectableError(Error, ValueError):
    """The bytes name no charset (binary, or no letter tells the page); name one instead.

    >>> korvane.decode(b"\\x00\\x00\\x00\\x00")
    Traceback (most recent call last):
      ...
    korvane.UndetectableError: the charset cannot be told: the verdict is binary
    """


@dataclass(frozen=True)
class Row:
    """One line of the detection report: a charset and its share of the letter bytes seen.

    >>> korvane.detect(open("laiskas-775.txt", "rb").read()).rows[0].charset
    '772/774/775'
    """

    charset: str  # as the report names it: "772/774/775"
    percent: int
    score: int  # letter bytes this charset explains
    unique: bool  # "*": it holds a letter code no other charset has
    exclusive: bool  # "!": every letter code seen is one of its own
    seen: bytes  # its letter codes where seen (in its own charset), "." elsewhere


_KEYS = ("encoding", "confidence", "language")
# The kinds that name a charset outright, and those that name none; any other kind (unclear,
# too-short, too-few-letters, one a later library adds) leaves the reading open.
_DECIDED = ("ascii", "utf-8", "codepage")
_UNREADABLE = ("no-letters", "binary", "mojibake")


@dataclass(frozen=True, eq=True)
class Declared:
    """What a web page, XML document, CSS sheet or mail message declares of its own charset,
    read where a browser or parser reads it: label as written (None for a byte order mark),
    charset the page it means as that program maps it ("iso-8859-1" in a web page is
    "windows-1252"; None for a charset korvane has no table for), source ("mark", "meta",
    "http-equiv", "xml", "css" or "mail"), and whether the verdict followed it (a declaration
    the text reads otherwise is not).

    >>> korvane.detect(b'<meta charset="iso-8859-1"><p>Plain words.</p>').declared
    Declared(label='iso-8859-1', charset='windows-1252', source='meta', followed=True)
    """

    label: Optional[str]
    charset: Optional[str]
    source: str
    followed: bool


@dataclass(frozen=True, eq=True)
class Verdict(Mapping):  # type: ignore[type-arg]
    """What the bytes are, as attributes and as chardet's mapping.

    kind is "ascii", "utf-8", "codepage", "unclear", "too-short", "too-few-letters" (a long
    text with one or two letters above 0x7F), "no-letters", "binary" or "mojibake" (more may
    come);
    codepage names the page for "codepage" ("cp775"), with a confidence of 0 to 100. As a
    mapping it is {"encoding", "confidence", "language"}: encoding a Python codec name that
    open() takes ("cp775", "cp1257", "utf-8", "utf-8-sig", "ascii"), or None when nothing can
    be said; confidence from 0.0 to 1.0. Where the verdict is not decided ("unclear",
    "too-short", "too-few-letters", and any kind this module does not know yet), encoding is the most likely
    reading and confidence stays below 0.5, as chardet marks a weak guess: a loop that takes
    encoding when confidence is 0.5 or more never converts a file the verdict left open.
    A UTF-8 file cut inside its last character (a copy cut short) is "utf-8" with utf8_cut set.

    >>> result = korvane.detect(open("laiskas-775.txt", "rb").read())
    >>> result.kind, result.codepage, result.confidence
    ('codepage', 'cp775', 100)
    >>> dict(result)
    {'encoding': 'cp775', 'confidence': 1.0, 'language': 'Lithuanian'}
    """

    kind: str
    codepage: Optional[str]
    confidence: int
    runner_up: Optional[str]
    runner_up_confidence: int
    size: int  # bytes looked at
    letters: int  # letter bytes seen
    rows: List[Row] = field(default_factory=list)
    language: str = ""  # the language the letters are of, "" when none is told
    bom: bool = False  # the bytes begin with the UTF-8 byte order mark
    chain: Tuple[str, ...] = ()  # for "mojibake": the readings, the original first
    declared: Optional["Declared"] = None  # what the bytes declare of their charset, if anything
    utf8_cut: bool = False  # for "utf-8": the bytes end inside a character

    @property
    def encoding(self) -> Optional[str]:
        """The Python codec name to open the bytes with, or None."""
        if self.kind == "ascii":
            return "ascii"
        if self.kind == "utf-8":
            return "utf-8-sig" if self.bom else "utf-8"
        if self.kind == "codepage":
            page = self.codepage
        elif self.kind in _DECIDED or self.kind in _UNREADABLE:
            page = None
        else:
            page = self.runner_up  # the most likely reading of an open verdict
        return None if page is None else _python_names()[page]

    def __getitem__(self, key: str) -> Any:
        if key == "encoding":
            return self.encoding
        if key == "confidence":
            if self.encoding is None:
                return 0.0
            if self.kind in _DECIDED:
                return self.confidence / 100
            # An open verdict's guess: from 0.1 to 0.49 by the library's confidence in it.
            return round(0.1 + 0.39 * min(self.runner_up_confidence, 100) / 100, 2)
        if key == "language":
            return self.language
        raise KeyError(key)

    def __iter__(self) -> Iterator[str]:
        return iter(_KEYS)

    def __len__(self) -> int:
        return len(_KEYS)

    def __str__(self) -> str:
        if self.kind != "codepage" or self.codepage is None:
            return self.kind
        text = f"{self.codepage.upper()} ({self.confidence}%"
        if self.runner_up is not None and self.runner_up_confidence > 0:
            text += f", then {self.runner_up.upper()} {self.runner_up_confidence}%"
        return text + ")"


def _verdict(values: Tuple[Any, ...], bom: bool) -> Verdict:
    kind, codepage, confidence, runner_up, runner_up_confidence, size, letters, rows = values[:8]
    # A language the library names comes after the report's rows; until then a code page's
    # verdict is on Lithuanian letters.
    language = values[8] if len(values) > 8 and kind == "codepage" else ""
    chain = tuple(values[9]) if len(values) > 9 else ()
    declared = Declared(*values[10]) if len(values) > 10 and values[10] is not None else None
    cut = bool(values[11]) if len(values) > 11 else False
    return Verdict(kind, codepage, confidence, runner_up, runner_up_confidence, size, letters,
                   [Row(*row) for row in rows], language, bom, chain, declared, cut)


def _bytes(data: Any) -> memoryview:
    """The bytes of a bytes-like object; a TypeError for text and anything else."""
    if isinstance(data, str):
        raise TypeError("expected a bytes-like object, got str")
    try:
        return memoryview(data)
    except TypeError:
        raise TypeError(f"expected a bytes-like object, got {type(data).__name__}") from None


def detect(data: Any) -> Verdict:
    """The verdict on a whole bytes-like object (bytes, bytearray, memoryview, mmap).

    >>> korvane.detect(b"Labas")["encoding"]
    'ascii'
    >>> korvane.detect("Ąžuolas".encode("cp1257")).kind
    'too-short'
    """
    view = _bytes(data)
    return _verdict(_native.detect(view), bytes(view[:3]) == _BOM)


class Detector:
    """The verdict on a stream fed in pieces of any size, in constant memory: the same as
    detect() gives on the whole.

    >>> detector = korvane.Detector()
    >>> for line in open("laiskas-775.txt", "rb"):
    ...     detector.feed(line)
    >>> detector.close()["encoding"]
    'cp775'
    >>> detector.result.kind
    'codepage'

    Each call takes the detector's lock (it lets the GIL go while it counts), so threads may
    share one detector safely, their pieces taken in turn; give each stream its own.
    """

    def __init__(self) -> None:
        self._native = _native.Detector()
        self._start = b""
        self._result: Optional[Verdict] = None

    def feed(self, data: Any) -> None:
        """Add the next piece; after close() it changes nothing until reset()."""
        view = _bytes(data)
        if self._result is not None:
            return
        if len(self._start) < 3:
            self._start += bytes(view[:3 - len(self._start)])
        self._native.feed(view)

    def close(self) -> Verdict:
        """End the stream and give the verdict (again the same one when called again)."""
        if self._result is None:
            self._result = _verdict(self._native.finish(), self._start == _BOM)
        return self._result

    @property
    def done(self) -> bool:
        """Whether close() has ended the stream."""
        return self._result is not None

    @property
    def result(self) -> Optional[Verdict]:
        """The verdict once close() has been called, else None."""
        return self._result

    def reset(self) -> None:
        """Start another stream."""
        self._native.reset()
        self._start = b""
        self._result = None


def from_fp(file: BinaryIO) -> Verdict:
    """The verdict on what a binary file object gives, read in pieces of 64 KiB.

    >>> with open("laiskas-775.txt", "rb") as file:
    ...     korvane.from_fp(file).codepage
    'cp775'
    """
    detector = Detector()
    while True:
        piece = file.read(_PIECE)
        if not piece:
            return detector.close()
        detector.feed(piece)


def from_path(path: Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes]) -> Verdict:
    """The verdict on a file, read in pieces, never whole.

    >>> korvane.from_path("laiskas-775.txt")["encoding"]
    'cp775'
    """
    with open(path, "rb") as file:
        return from_fp(file)


def report(data: Any, whole_file: bool = True) -> bytes:
    """The detection report, byte for byte as vrk prints it for one file (the letter codes seen
    are in their own charsets, lines end in CR LF); whole_file=False words the no-letters line
    as vrk -q does.

    >>> korvane.report(b"Labas")
    b'No Lithuanian letters found\\r\\n'
    """
    return bytes(_native.report(_bytes(data), whole_file))


def translate(data: Any, source: str, target: str) -> bytes:
    """What vrk -c source target writes: the source charset's letter codes replaced by the
    target's, every other byte kept. Names as vrk takes them ("775", "lat7", "kbl", "ascii").

    >>> korvane.translate("Ąžuolas".encode("cp775"), "775", "ascii")
    b'Azuolas'
    """
    view = _bytes(data)
    try:
        return bytes(_native.translate(view, source, target))
    except LookupError as error:  # the library's status for a name that denotes nothing
        raise UnknownCharsetError(str(error)) from None


def repair(data: Any) -> Any:
    """Undoes a wrong reading saved as UTF-8 ("mojibake"): the verdict's chain, each reading
    reversed exactly by the library, as korvane convert --repair does (where the reverse is not
    exact, a reading that lost bytes say, ValueError is raised, and nothing is guessed). Takes text or UTF-8 bytes and gives back the same type; text that is no mojibake
    comes back as it is.

    >>> korvane.repair("Žąsys skrenda į pietus, o vėjas ūžia.".encode("cp775").decode("cp437"))
    'Žąsys skrenda į pietus, o vėjas ūžia.'
    """
    raw = data.encode("utf-8") if isinstance(data, str) else bytes(_bytes(data))
    verdict = detect(raw)
    if verdict.kind != "mojibake":
        return data
    repaired = bytes(_native.repair(raw, list(verdict.chain)))
    return repaired.decode("utf-8") if isinstance(data, str) else repaired


def decode(data: Any, charset: str = "auto", errors: str = "strict") -> str:
    """Bytes to text. charset is a code page name ("cp775", "ISO-8859-13", "cp1257", "kbl", ...)
    or "auto", which takes the verdict: ASCII, UTF-8 (a byte order mark dropped, as utf-8-sig
    does) or a code page, and raises UndetectableError when it names none. errors is any error
    handler the codecs take ("strict", "replace", "ignore", "backslashreplace", ...).

    >>> korvane.decode("Ąžuolas".encode("cp775"), "cp775")
    'Ąžuolas'
    >>> korvane.decode(b"\\xef\\xbb\\xbfLabas")
    'Labas'
    """
    view = _bytes(data)
    codecs.lookup_error(errors)  # a LookupError for a handler Python has not got
    if charset.lower() == "auto":
        # The library's plan, as korvane convert and the web page follow it, to text.
        _, _, source, ascii_only, kind = _native.plan(view, "utf-8", False)[:5]
        if source is None:
            raise UndetectableError(f"the charset cannot be told: the verdict is {kind}")
        if ascii_only or source == "utf-8":
            return codecs.decode(view, "ascii" if ascii_only else "utf-8-sig", errors)
        charset = source
    page = _find(charset)
    if errors in ("strict", "replace"):
        return str(_native.decode(view, charset, errors == "replace"))
    return codecs.charmap_decode(view, errors, _tables(page)[0])[0]


def rewrite_declaration(data: Any) -> bytes:
    """UTF-8 bytes of a web page, XML document, CSS sheet or mail message with its declaration
    naming UTF-8 (charset=utf-8, encoding="UTF-8", @charset "UTF-8";), in the declaration only,
    as korvane convert and the web page write a converted document; the bytes as they are when
    there is nothing to rewrite (no declaration, UTF-8 declared already, declarations that
    disagree). decode() gives the text as it is, declaration and all.

    >>> korvane.rewrite_declaration(b'<?xml version="1.0" encoding="cp1257"?><a/>')
    b'<?xml version="1.0" encoding="UTF-8"?><a/>'
    """
    return bytes(_native.rewrite_declaration(_bytes(data)))


def encode(text: str, charset: str, errors: str = "strict") -> bytes:
    """Text to code page bytes. errors is any error handler the codecs take: "strict"
    (UnicodeEncodeError at a character the code page lacks), "replace" ("?"), "ignore",
    "xmlcharrefreplace", ...

    >>> korvane.encode("Ąžuolas", "cp771")
    b'\\xdc\\xfduolas'
    >>> korvane.encode("5 €", "cp775", errors="xmlcharrefreplace")
    b'5 &#8364;'
    """
    if not isinstance(text, str):
        raise TypeError(f"expected str, got {type(text).__name__}")
    codecs.lookup_error(errors)
    page = _find(charset)
    if errors in ("strict", "replace"):
        try:
            return bytes(_native.encode(text, charset, errors == "replace"))
        except UnicodeEncodeError:
            if errors == "strict":
                raise
            # A lone surrogate is no character the library takes: "?" for it, as Python's
            # codecs write.
    return codecs.charmap_encode(text, errors, _tables(page)[1])[0]


def codepages() -> List[Tuple[str, str, str]]:
    """The code pages the library knows, as (name, iconv name, Python codec name).

    >>> ("cp771", "CP771", "cp771") in korvane.codepages()
    True
    """
    return [_pages()[i][:3] for i in range(_native.codepage_count)]


_cache: Dict[str, Any] = {}


def _pages() -> List[Tuple[Any, ...]]:
    if "pages" not in _cache:
        _cache["pages"] = [tuple(_native.codepage(i)) for i in range(_native.codepage_count)]
    pages: List[Tuple[Any, ...]] = _cache["pages"]
    return pages


def _python_names() -> Dict[str, str]:
    return {page[0]: page[2] for page in _pages()}


def _find(charset: str) -> int:
    try:
        return int(_native.find_codepage(charset))
    except LookupError:
        raise UnknownCharsetError(f"unknown code page: {charset}") from None


def _tables(page: int) -> Tuple[str, Any]:
    """The decoding table of a code page (U+FFFE where a byte is undefined), and its encoding
    table, for Python's charmap codec."""
    key = f"table{page}"
    if key not in _cache:
        characters = _pages()[page][4]
        decoding = "".join("\ufffe" if c is None else chr(c) for c in characters)
        _cache[key] = (decoding, codecs.charmap_build(decoding))
    tables: Tuple[str, Any] = _cache[key]
    return tables


def _codec(name: str, page: int) -> codecs.CodecInfo:
    # A charmap codec over the library's own table: every error handler works, as with the
    # code pages Python has.
    decoding_table, encoding_table = _tables(page)

    def encode_text(text: str, errors: str = "strict") -> Tuple[bytes, int]:
        return codecs.charmap_encode(text, errors, encoding_table)

    def decode_bytes(data: bytes, errors: str = "strict") -> Tuple[str, int]:
        return codecs.charmap_decode(data, errors, decoding_table)

    class IncrementalEncoder(codecs.IncrementalEncoder):
        def encode(self, text: str, final: bool = False) -> bytes:
            return codecs.charmap_encode(text, self.errors, encoding_table)[0]

    class IncrementalDecoder(codecs.IncrementalDecoder):
        def decode(self, data: bytes, final: bool = False) -> str:
            return codecs.charmap_decode(data, self.errors, decoding_table)[0]

    class StreamWriter(codecs.StreamWriter):
        def encode(self, text: str, errors: str = "strict") -> Tuple[bytes, int]:
            return encode_text(text, errors)

    class StreamReader(codecs.StreamReader):
        def decode(self, data: bytes, errors: str = "strict") -> Tuple[str, int]:
            return decode_bytes(data, errors)

    return codecs.CodecInfo(name=name, encode=encode_text, decode=decode_bytes,
                            incrementalencoder=IncrementalEncoder,
                            incrementaldecoder=IncrementalDecoder,
                            streamwriter=StreamWriter, streamreader=StreamReader)


def _key(name: str) -> str:
    return name.lower().replace("-", "").replace("_", "")


def _register_codecs() -> None:
    # Every code page of the library whose Python name no codec of Python's own answers to, under
    # that name and the library's aliases of it that Python does not know either ("kbl").
    pages: Dict[str, Tuple[str, int]] = {}
    for page, (_, _, python_name, _, _, aliases) in enumerate(_pages()):
        try:
            codecs.lookup(python_name)
        except LookupError:
            for alias in [python_name] + aliases.split():
                try:
                    codecs.lookup(alias)
                except LookupError:
                    pages.setdefault(_key(alias), (python_name, page))
    found: Dict[str, codecs.CodecInfo] = {}

    def search(name: str) -> Optional[codecs.CodecInfo]:
        key = _key(name)
        if key not in pages:
            return None
        if key not in found:
            found[key] = _codec(*pages[key])
        return found[key]

    codecs.register(search)


_register_codecs()
