#!/usr/bin/env python3
"""Writes the languages the verdict knows from src/core/language/languages.toml: their ids, tags,
names, pages and the list of their tables (src/core/language/language_list.h) and the lists of
them in korvane(1) and libkorvane(3); and makes a language's table, tables/TAG.inc (its letters and
how likely each letter is to follow another or a word's edge), from the Debian texts and word
lists the input names.

    generate-language-tables.py            write them
    generate-language-tables.py --check    say which differ from what the input makes; status 1 if any
    generate-language-tables.py --table TAG
                                           make tables/TAG.inc (scripts/setup-debian.sh --all
                                           installs the sources)

The outputs are committed, the sources never are; a test runs --check."""
import gzip
import math
import pathlib
import re
import runpy
import subprocess
import sys
import tomllib
import types
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent
INPUT = ROOT / "src/core/language/languages.toml"
TABLES = ROOT / "src/core/language/tables"
OUTPUT = "src/core/language/language_list.h"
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


def gimp_help(folder):
    help_text = word_tables_script().HelpText
    lines = []
    for page in sorted(pathlib.Path(folder).glob("*.html")):
        parser = help_text()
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


def sibling_script(name):
    """Another generator of scripts/, loaded as a module for what it shares with this one."""
    return types.SimpleNamespace(**runpy.run_path(str(ROOT / "scripts" / name),
                                                 run_name=name.removesuffix(".py")))


def word_tables_script():
    """scripts/generate-word-tables.py, whose reading of the help pages and of a hunspell
    dictionary's encoding this shares."""
    return sibling_script("generate-word-tables.py")


def word_list(path):
    """A word list's words: a hunspell dictionary (a .dic beside its .aff) in the encoding its
    affix file sets, each line's word before its flags; else one word a line, UTF-8."""
    path = pathlib.Path(path)
    aff = path.with_suffix(".aff")
    hunspell = path.suffix == ".dic" and aff.is_file()
    encoding = word_tables_script().dictionary_encoding(aff) if hunspell else "utf-8"
    words = []
    try:
        text = path.read_text(encoding=encoding)
    except UnicodeDecodeError as error:
        sys.exit(f"{path}: not {encoding}: {error}")
    for i, line in enumerate(text.splitlines()):
        word = line.split("/")[0].strip()
        if word and not (i == 0 and word.isdigit()):
            words.append(word)
    return " ".join(words)


def sources(language):
    """The readers of a language's prose and of its word lists, as the input names them."""
    prose = []
    for source in language.get("prose", []):
        if "help" in source:
            prose.append(lambda folder=source["help"]: gimp_help(folder))
        else:
            prose.append(lambda folder=source["manual"]: manual_pages(folder))
    lists = [lambda s=source: word_list(s["path"]) for source in language.get("words", [])]
    return prose, lists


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
    prose, lists = sources(language)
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


def code_page_constants():
    """The core's constant of each code page name, as the code page generator makes them."""
    code_pages = sibling_script("generate-code-pages.py")
    pages = tomllib.loads(code_pages.INPUT.read_text(encoding="utf-8"))["page"]
    members = {page["name"] for page in pages if "entry" in page}
    return {page["name"]: code_pages.constant(page["name"]) for page in pages}, members


def load():
    languages = tomllib.loads(INPUT.read_text(encoding="utf-8"))["language"]
    pages, members = code_page_constants()
    problems = []
    for language in languages:
        tag = language.get("tag", "?")
        for key in ("tag", "name", "pages"):
            if key not in language:
                problems.append(f"{tag}: no {key}")
        problems += [f"{tag}: no code page {name}" for name in language.get("pages", [])
                     if name not in pages]
        if not language.get("pages"):
            problems.append(f"{tag}: no pages")
        if not (TABLES / f"{tag}.inc").is_file():
            problems.append(f"{tag}: no table {TABLES / (tag + '.inc')} (run --table {tag})")
    if languages[0].get("tag") != "lt":
        problems.append("Lithuanian comes first")
    if len({language.get("tag") for language in languages}) != len(languages):
        problems.append("a tag stands twice")
    if problems:
        sys.exit("languages.toml: " + "; ".join(problems))
    return languages, pages, members


def language_list(languages, pages):
    width = max(len(language["pages"]) for language in languages)
    lines = [
        "// Generated by scripts/generate-language-tables.py from src/core/language/languages.toml;",
        "// do not edit. The languages the verdict knows in LanguageId order: their tags, the pages",
        "// each is written in and its table (tables/TAG.inc): its letters (lower case) and, in",
        "// eighths of a nat, the log-probability of each symbol following another: 0 is a word's",
        "// edge, 1 to the number of letters the letters, ForeignLetter any other letter, Sign any",
        "// other character.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <string_view>",
        "",
        '#include "codepage/code_page_list.h"',
        "",
        "// clang-format off",
        "namespace korvane::core {",
        "",
        f"inline constexpr std::size_t LanguageCount = {len(languages)};",
        f"inline constexpr std::size_t MaxLetters = {MAX_LETTERS};",
        "inline constexpr std::size_t ForeignLetter = MaxLetters + 1;",
        "inline constexpr std::size_t Sign = MaxLetters + 2;",
        "inline constexpr std::size_t SymbolCount = MaxLetters + 3;",
        "",
        "using LanguageId = std::uint8_t;",
    ]
    lines += [f"inline constexpr LanguageId {language['name'].capitalize()} = {number};"
              for number, language in enumerate(languages)]
    lines += [
        "",
        "// Each language's BCP 47 tag.",
        "inline constexpr std::array<std::string_view, LanguageCount> LanguageTags = {",
    ]
    lines += [f'    "{language["tag"]}",' for language in languages]
    lines += [
        "};",
        "",
        "// The pages each language is written in, most common first (the last repeated).",
        f"inline constexpr std::array<std::array<CodePageId, {width}>, LanguageCount>",
        "    LanguagePages = {{",
    ]
    for language in languages:
        names = language["pages"] + [language["pages"][-1]] * (width - len(language["pages"]))
        lines.append("    {" + ", ".join(pages[name] for name in names) + "},")
    lines += [
        "}};",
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
    for language in languages:
        lines += [f'    {{"{language["name"]}",', f'#include "language/tables/{language["tag"]}.inc"',
                  "    },"]
    lines += ["}};", "", "}  // namespace korvane::core", "// clang-format on", ""]
    return "\n".join(lines)


def wrapped(cells, opening, closing):
    """cells between opening and closing, on lines of at most 100 characters."""
    lines, line = [], opening
    for i, cell in enumerate(cells):
        word = cell + (closing if i + 1 == len(cells) else ",")
        if len(line) + len(word) + 1 > 100:
            lines.append(line.rstrip())
            line = " " * len(opening) + word
        else:
            line += ("" if line.endswith(opening) and line.strip() == opening.strip() else " ") + word
    return lines + [line]


def spoken(names):
    return ", ".join(names[:-1]) + " or " + names[-1] if len(names) > 1 else names[0]


def replaced(text, begin, end, new, where):
    pattern = "^" + re.escape(begin) + "\n(.*?)^" + re.escape(end) + "$"
    found = re.search(pattern, text, flags=re.S | re.M)
    if not found:
        sys.exit(f"{where}: no place for the generated part ({begin})")
    return text[:found.start(1)] + new + "\n" + text[found.end(1):]


def manuals(languages, members):
    """korvane(1) and libkorvane(3) name the languages besides Lithuanian, and korvane(1) those
    written in pages beyond the members."""
    begin = '.\\" The languages: written by scripts/generate-language-tables.py.'
    end = '.\\" The end of the languages.'
    others = spoken([language["name"].capitalize() for language in languages[1:]])
    beyond = sorted(language["name"].capitalize() for language in languages
                    if any(page not in members for page in language["pages"]))
    texts = {}
    for path in ("man/korvane.1", "man/libkorvane.3"):
        text = replaced((ROOT / path).read_text(encoding="utf-8"), begin, end, others, path)
        if path == "man/korvane.1":
            text = replaced(text, '.\\" The languages of other pages: written by'
                            ' scripts/generate-language-tables.py.',
                            '.\\" The end of the languages of other pages.',
                            "(" + ", ".join(beyond) + ").", path)
        texts[path] = text
    return texts


def write_table(tag):
    languages = tomllib.loads(INPUT.read_text(encoding="utf-8"))["language"]
    language = next((entry for entry in languages if entry["tag"] == tag), None)
    if language is None:
        sys.exit(f"{tag}: not a language of {INPUT}; add it there first")
    alphabet, table = model(language)
    print(f"{language['name']}: {''.join(alphabet)}", file=sys.stderr)
    lines = [f"// {language['name'].capitalize()}: its letters and how likely each symbol follows"
             " another; made by", f"// scripts/generate-language-tables.py --table {tag}.",
             f"{len(alphabet)},"]
    lines += wrapped([f"0x{ord(c):04X}" for c in alphabet], "{", "},")
    lines.append("{{")
    for row in table:
        lines += wrapped([str(v) for v in row], "    {", "},")
    lines.append("}}")
    out = TABLES / f"{tag}.inc"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines) + "\n", encoding="ascii")
    print(f"wrote {out}", file=sys.stderr)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--table":
        write_table(sys.argv[2])
        return
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit(__doc__)
    languages, pages, members = load()
    outputs = {OUTPUT: language_list(languages, pages), **manuals(languages, members)}
    differ = []
    for path, text in outputs.items():
        target = ROOT / path
        if target.is_file() and target.read_text(encoding="utf-8") == text:
            continue
        if check:
            differ.append(path)
        else:
            target.write_text(text, encoding="utf-8")
            print(f"wrote {path}", file=sys.stderr)
    if differ:
        print("not what src/core/language/languages.toml makes"
              " (run scripts/generate-language-tables.py):", *differ, sep="\n  ", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
