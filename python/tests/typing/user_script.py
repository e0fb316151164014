"""What a user writes with the module, checked by mypy --strict against its type stub."""

import sys
from typing import Optional

import korvane


def convert(path: str) -> Optional[str]:
    result = korvane.from_path(path)
    encoding: Optional[str] = result["encoding"]
    confidence: float = result["confidence"]
    if encoding is None or confidence < 0.5:
        return None
    with open(path, encoding=encoding) as file:
        return file.read()


def stream(path: str) -> str:
    detector = korvane.Detector()
    with open(path, "rb") as file:
        for line in file:
            detector.feed(line)
    verdict: korvane.Verdict = detector.close()
    with open(path, "rb") as file:
        same = korvane.from_fp(file)
    assert same == verdict
    return f"{verdict.kind} {verdict.codepage} {verdict.confidence} {verdict.language}"


def main() -> int:
    try:
        text = korvane.decode(b"\xdc\xfduolas", "kbl", errors="backslashreplace")
        data: bytes = korvane.encode(text, "cp775", errors="xmlcharrefreplace")
    except korvane.UnknownCharsetError as error:
        print(error, file=sys.stderr)
        return 1
    except korvane.Error:
        return 2
    pages = [python_name for _, _, python_name in korvane.codepages()]
    print(data, pages, korvane.__version__, stream(sys.argv[1]), convert(sys.argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
