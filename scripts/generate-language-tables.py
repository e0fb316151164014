#!/usr/bin/env python3
"""Writes src/core/language/language_tables.h: for each language the verdict knows, its letters
and how likely each letter is to follow another (or a word's edge), from Debian's texts and word
lists: the Lithuanian GIMP help and hunspell-lt, hunspell-lv, the Russian, Polish and German
manual pages with hunspell-ru, wpolish and wngerman, the English manual pages with wamerican.
Run once (scripts/setup-debian.sh --all installs the sources); the output is committed, the
sources never are."""
import gzip
import html.parser
import math
import pathlib
import re
import subprocess
import sys
import unicodedata

LANGUAGES = ["lithuanian", "latvian", "russian", "polish", "german", "english"]
MAX_LETTERS = 64
# A letter belongs to a language's alphabet when it makes at least this share of its letters.
ALPHABET_SHARE = 4e-4
# What word lists weigh against running text, where a language has both.
WORD_LIST_WEIGHT = 0.3
# Log-probabilities are stored in eighths of a nat, floored here.
FLOOR = -127
# A sign (a character that is no letter: quotes, box drawing, math) after or before a letter,
# and next to a blank or another sign: fixed, as the texts hold too few of them to tell.
SIGN_NEXT_TO_LETTER = math.log(2e-4)
SIGN_NEXT_TO_EDGE = math.log(2e-2)


class HelpText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts, self.skip = [], 0

    def handle_starttag(self, tag, attrs):
        self.skip += tag in ("script", "style")
        self.parts.append("\n")

    def handle_endtag(self, tag):
        self.skip -= tag in ("script", "style")

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def gimp_help(folder):
    lines = []
    for page in sorted(pathlib.Path(folder).glob("*.html")):
        parser = HelpText()
        parser.feed(page.read_text(encoding="utf-8", errors="replace"))
        for line in "".join(parser.parts).splitlines():
            # The pages are partly untranslated: the prose is the lines with Lithuanian letters.
            if re.search("[ąčęėįšųūž]", line.lower()):
                lines.append(line)
    return "\n".join(lines)


def manual_pages(folder, limit=3000):
    lines = []
    for page in sorted(pathlib.Path(folder).glob("man*/*.gz"))[:limit]:
        try:
            text = gzip.decompress(page.read_bytes()).decode("utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        for line in text.splitlines():
            if line.startswith(".\\\"") or line.startswith("'\\\""):
                continue
            if line.startswith("."):
                line = line.split(" ", 1)[1] if " " in line else ""
            line = re.sub(r"\\f[BIRP]|\\\(..|\\[-&|^e]|\\s[-+]?\d", " ", line)
            lines.append(line)
    return "\n".join(lines)


def word_list(path, encoding="utf-8"):
    words = []
    for i, line in enumerate(pathlib.Path(path).read_text(encoding=encoding,
                                                         errors="ignore").splitlines()):
        word = line.split("/")[0].strip()
        if word and not (i == 0 and word.isdigit()):
            words.append(word)
    return " ".join(words)


SOURCES = {
    "lithuanian": ([lambda: gimp_help("/usr/share/gimp/2.0/help/lt")],
                   [lambda: word_list("/usr/share/hunspell/lt_LT.dic")]),
    "latvian": ([], [lambda: word_list("/usr/share/hunspell/lv_LV.dic")]),
    "russian": ([lambda: manual_pages("/usr/share/man/ru")],
                [lambda: word_list("/usr/share/hunspell/ru_RU.dic", "koi8-r")]),
    "polish": ([lambda: manual_pages("/usr/share/man/pl")],
               [lambda: word_list("/usr/share/dict/polish")]),
    "german": ([lambda: manual_pages("/usr/share/man/de")],
               [lambda: word_list("/usr/share/dict/ngerman")]),
    "english": ([lambda: manual_pages("/usr/share/man")],
                [lambda: word_list("/usr/share/dict/american-english")]),
}


def symbols(text, script=(0, 0x500)):
    """The text as letters (lower case) and word edges ("")."""
    out = [""]
    for c in text.lower():
        if c.isalpha() and unicodedata.category(c).startswith("L") and (
                script[0] <= ord(c) < script[1]):
            out.append(c)
        elif out[-1] != "":
            out.append("")
    out.append("")
    return out


def count(text, weight, letters, pairs, script):
    seq = symbols(text, script)
    for c in seq:
        if c:
            letters[c] = letters.get(c, 0) + weight
    for a, b in zip(seq, seq[1:]):
        pairs[(a, b)] = pairs.get((a, b), 0) + weight


def model(language):
    prose, lists = SOURCES[language]
    letters, pairs = {}, {}
    prose_text = "\n".join(read() for read in prose)
    list_text = "\n".join(read() for read in lists)
    prose_size = max(len(prose_text), 1)
    list_weight = 1.0 if not prose_text else WORD_LIST_WEIGHT * prose_size / max(len(list_text), 1)
    script = (0, 0x500)
    count(prose_text, 1.0, letters, pairs, script)
    count(list_text, list_weight, letters, pairs, script)
    total = sum(letters.values())
    alphabet = sorted((c for c, n in letters.items() if n / total >= ALPHABET_SHARE),
                      key=lambda c: -letters[c])[:MAX_LETTERS]
    alphabet.sort()
    index = {c: i + 1 for i, c in enumerate(alphabet)}
    foreign = MAX_LETTERS + 1
    sign = MAX_LETTERS + 2
    size = MAX_LETTERS + 3
    grid = [[0.0] * size for _ in range(size)]
    for (a, b), n in pairs.items():
        grid[index.get(a, foreign) if a else 0][index.get(b, foreign) if b else 0] += n
    used = [0] + [index[c] for c in alphabet] + [foreign]
    table = [[FLOOR] * size for _ in range(size)]
    for a in used:
        row = sum(grid[a][b] for b in used) + 0.5 * len(used)
        for b in used:
            table[a][b] = max(FLOOR, round(8 * math.log((grid[a][b] + 0.5) / row)))
    for a in used:
        near = SIGN_NEXT_TO_EDGE if a == 0 else SIGN_NEXT_TO_LETTER
        table[a][sign] = table[sign][a] = max(FLOOR, round(8 * near))
    table[sign][sign] = round(8 * SIGN_NEXT_TO_EDGE)
    return alphabet, table


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "src/core/language/language_tables.h"
    lines = [
        "// Generated by scripts/generate-language-tables.py from Debian's texts and word lists; do",
        "// not edit. For each language its letters (lower case) and, in eighths of a nat, the",
        "// log-probability of each symbol following another: 0 is a word's edge, 1 to the number",
        "// of letters the letters, ForeignLetter any other letter, Sign any other character.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <string_view>",
        "",
        "namespace korvane::core {",
        "",
        f"inline constexpr std::size_t LanguageCount = {len(LANGUAGES)};",
        f"inline constexpr std::size_t MaxLetters = {MAX_LETTERS};",
        "inline constexpr std::size_t ForeignLetter = MaxLetters + 1;",
        "inline constexpr std::size_t Sign = MaxLetters + 2;",
        "inline constexpr std::size_t SymbolCount = MaxLetters + 3;",
        "",
        "struct LanguageTable {",
        "  std::string_view name;",
        "  std::size_t letterCount;",
        "  std::array<char32_t, MaxLetters> letters;",
        "  std::array<std::array<std::int8_t, SymbolCount>, SymbolCount> follows;",
        "};",
        "",
        "inline constexpr std::array<LanguageTable, LanguageCount> LanguageTables{{",
    ]
    for language in LANGUAGES:
        alphabet, table = model(language)
        print(f"{language}: {''.join(alphabet)}", file=sys.stderr)
        letters = ", ".join(f"0x{ord(c):04X}" for c in alphabet)
        lines.append(f"    {{\"{language}\",")
        lines.append(f"     {len(alphabet)},")
        lines.append(f"     {{{letters}}},")
        lines.append("     {{")
        for row in table:
            lines.append("         {" + ", ".join(str(v) for v in row) + "},")
        lines.append("     }}},")
    lines += ["}};", "", "}  // namespace korvane::core", ""]
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines), encoding="ascii")
    subprocess.run(["clang-format", "-i", str(out)], check=True)
    print(f"wrote {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
