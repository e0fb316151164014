#!/usr/bin/env python3
"""Writes src/core/language/word_tables.h: which letter trigrams of words each language the
verdict knows writes, from the Debian texts and word lists src/core/language/languages.toml
names for it (the Lithuanian GIMP help with hunspell-lt's word forms, hunspell-lv's, the
Russian, Polish and German manual pages with hunspell-ru's forms, wpolish and wngerman, the
English manual pages with wamerican), a bit for each language in the order it lists them.
Hunspell's stems are expanded through their affix rules (suffixes, and prefixes where a rule
allows both), so the tables hold inflected forms ("spalvų", "paletė"), not only stems.

Held out: a text whose file name, and a listed word whose form, has an even CRC-32 is never
read here, so that the tests and benches (bench/documents.py takes the help pages with an even
CRC-32 of their name) judge words the tables were not made from.

A trigram is three lower-case letters of a word, or a word's edge (0) and two letters, such as
(0, š, a) for the start of "šaulys"; those holding a letter above U+007F are kept when seen at
least MIN_COUNT times (in a word list, once for each stem whose forms hold it, so that one
borrowed stem does not teach a language its letters), and so, in a dense table of their own,
are the trigrams of ASCII letters the word lists write, so that the whole of a word is judged. The tables are one byte a
slot, a bit per language, at the slot a 16-bit multiplicative hash of the trigram picks: a
trigram a language writes always finds its bit, one it does not write finds it by a collision
about as often as the share of slots that language fills (printed when run).

Run once (scripts/setup-debian.sh --all installs the sources); the output is committed, the
sources never are."""
import codecs
import gzip
import html.parser
import pathlib
import re
import subprocess
import sys
import tomllib
import zlib

HASH_BITS = 16
MULTIPLIER = 0x9E3779B97F4A7C15
MIN_COUNT = 3
# The most forms one stem expands to: a stem with many flags stops there.
MAX_FORMS = 400


def held_out(name):
    return zlib.crc32(name.encode()) % 2 == 0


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
    texts = []
    for page in sorted(pathlib.Path(folder).glob("*.html")):
        if held_out(page.name):
            continue
        parser = HelpText()
        parser.feed(page.read_text(encoding="utf-8", errors="replace"))
        for line in "".join(parser.parts).splitlines():
            # Partly untranslated: the Lithuanian prose is the lines with Lithuanian letters;
            # lines holding UTF-8 read as Latin-1 are left out.
            if re.search("[ąčęėįšųūž]", line.lower()) and not re.search(
                    "[\u0080-\u009f\u00c2\u00c3\u00c4]", line):
                texts.append(line)
    return texts


def manual_pages(folder, limit=3000):
    texts = []
    for page in sorted(pathlib.Path(folder).glob("man*/*.gz"))[:limit]:
        if held_out(page.name):
            continue
        try:
            text = gzip.decompress(page.read_bytes()).decode("utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        for line in text.splitlines():
            if line.startswith(".\\\"") or line.startswith("'\\\""):
                continue
            if line.startswith("."):
                line = line.split(" ", 1)[1] if " " in line else ""
            texts.append(re.sub(r"\\f[BIRP]|\\\(..|\\[-&|^e]|\\s[-+]?\d", " ", line))
    return texts


def affix_rules(path, encoding):
    """Hunspell's affix rules: flag -> (kind, cross, [(strip, add, condition)])."""
    rules = {}
    for line in pathlib.Path(path).read_text(encoding=encoding, errors="replace").splitlines():
        parts = line.split()
        if len(parts) < 4 or parts[0] not in ("SFX", "PFX"):
            continue
        kind, flag = parts[0], parts[1]
        if flag not in rules:
            rules[flag] = (kind, parts[2] == "Y", [])
            continue
        if len(parts) < 5:
            continue
        strip = "" if parts[2] == "0" else parts[2]
        add = "" if parts[3] == "0" else parts[3].split("/")[0]
        condition = parts[4]
        pattern = re.compile(("^" + condition) if kind == "PFX" else (condition + "$"))
        if condition == ".":
            pattern = None
        rules[flag][2].append((strip, add, pattern))
    return rules


def apply(rule, word):
    kind, _, entries = rule
    for strip, add, pattern in entries:
        if pattern is not None and not pattern.search(word):
            continue
        if kind == "SFX":
            if strip and not word.endswith(strip):
                continue
            yield word[: len(word) - len(strip)] + add
        else:
            if strip and not word.startswith(strip):
                continue
            yield add + word[len(strip):]


def dictionary_encoding(aff):
    """The codec a hunspell dictionary and its affix file are written in: the affix file's SET
    line, ISO8859-1 where it has none (as hunspell reads it)."""
    head = pathlib.Path(aff).read_bytes()[:4096].decode("ascii", "replace")
    found = re.search(r"^SET\s+(\S+)", head, re.M)
    name = found.group(1) if found else "ISO8859-1"
    try:
        return codecs.lookup(name.removeprefix("microsoft-")).name
    except LookupError:
        sys.exit(f"{aff}: SET {name} is no encoding Python knows")


def hunspell_forms(stem):
    """Each stem's forms through its affix rules, a list for each stem."""
    dic = stem.with_suffix(".dic")
    aff = stem.with_suffix(".aff")
    encoding = dictionary_encoding(aff)
    rules = affix_rules(aff, encoding)
    for i, line in enumerate(dic.read_text(encoding=encoding, errors="replace").splitlines()):
        if i == 0 and line.strip().isdigit():
            continue
        entry = line.split()[0] if line.split() else ""
        word, _, flags = entry.partition("/")
        if not word:
            continue
        made = {word}
        suffixed = []
        for flag in flags:
            rule = rules.get(flag)
            if rule and rule[0] == "SFX":
                for form in apply(rule, word):
                    made.add(form)
                    if rule[1]:
                        suffixed.append(form)
        for flag in flags:
            rule = rules.get(flag)
            if rule and rule[0] == "PFX":
                for base in [word] + (suffixed if rule[1] else []):
                    made.update(apply(rule, base))
        forms = [form for form in sorted(made)[:MAX_FORMS] if not held_out(form)]
        if forms:
            yield forms


def word_list(path):
    for line in pathlib.Path(path).read_text(encoding="utf-8", errors="replace").splitlines():
        word = line.strip()
        if word and not held_out(word):
            yield [word]


ROOT = pathlib.Path(__file__).resolve().parent.parent
LANGUAGES_TOML = ROOT / "src/core/language/languages.toml"


def sources(language):
    """What languages.toml names a language's table after: its prose and its word lists, a
    hunspell dictionary expanded through its affixes."""
    texts, lists = [], []
    for prose in language.get("prose", []):
        if "help" in prose:
            texts.append(lambda folder=prose["help"]: gimp_help(folder))
        else:
            texts.append(lambda folder=prose["manual"]: manual_pages(folder))
    for words in language.get("words", []):
        path = pathlib.Path(words["path"])
        if path.suffix == ".dic" and path.with_suffix(".aff").exists():
            lists.append(lambda stem=path.with_suffix(""): hunspell_forms(stem))
        else:
            lists.append(lambda path=path: word_list(path))
    return texts, lists


LETTER_LIMIT = 0x500  # the Latin and Cyrillic blocks the code pages hold


def words_of(text):
    return re.findall(r"[^\W\d_]+", text.lower())


def trigrams(word):
    """The trigrams of a word holding a letter above U+007F, edges as 0."""
    codes = [0] + [ord(c) for c in word] + [0]
    if any(c >= LETTER_LIMIT for c in codes):
        return []
    return [tuple(codes[i:i + 3]) for i in range(len(codes) - 2)
            if any(c >= 0x80 for c in codes[i:i + 3])]


def slot(trigram):
    key = (trigram[0] << 22) | (trigram[1] << 11) | trigram[2]
    return ((key * MULTIPLIER) & 0xFFFFFFFFFFFFFFFF) >> (64 - HASH_BITS)


def ascii_trigrams(word):
    """The trigrams of a word of ASCII letters and edges only, as indexes of the dense table."""
    codes = [0] + [ord(c) - 0x60 if "a" <= c <= "z" else -1 for c in word] + [0]
    return [codes[i] * 729 + codes[i + 1] * 27 + codes[i + 2] for i in range(len(codes) - 2)
            if min(codes[i:i + 3]) >= 0]


def model(language):
    """The high trigrams of the language's texts and lists, and its ASCII trigrams from its
    lists alone (the texts quote English and commands)."""
    texts, lists = sources(language)
    counts, plain = {}, {}
    for read in texts:
        for line in read():
            for word in words_of(line):
                for t in trigrams(word):
                    counts[t] = counts.get(t, 0) + 1
    for read in lists:
        for forms in read():
            high, low = set(), set()
            for form in forms:
                for word in words_of(form):
                    high.update(trigrams(word))
                    low.update(ascii_trigrams(word))
            for t in high:
                counts[t] = counts.get(t, 0) + 1
            for t in low:
                plain[t] = plain.get(t, 0) + 1
    return ({t for t, n in counts.items() if n >= MIN_COUNT},
            {t for t, n in plain.items() if n >= MIN_COUNT})


def main():
    out = ROOT / "src/core/language/word_tables.h"
    languages = tomllib.loads(LANGUAGES_TOML.read_text(encoding="utf-8"))["language"]
    if len(languages) > 8:
        sys.exit("languages.toml: more languages than a byte has bits")
    size = 1 << HASH_BITS
    table = [0] * size
    dense = [0] * (27 * 27 * 27)
    for bit, language in enumerate(languages):
        kept, plain = model(language)
        slots = {slot(t) for t in kept}
        for s in slots:
            table[s] |= 1 << bit
        for t in plain:
            dense[t] |= 1 << bit
        print(f"{language['tag']}: {len(kept)} trigrams, {len(slots) / size:.1%} of the slots; "
              f"{len(plain)} of ASCII letters", file=sys.stderr)
    lines = [
        "// Generated by scripts/generate-word-tables.py from Debian's texts and word lists; do",
        "// not edit. Which letter trigrams of words holding a letter above U+007F each language",
        "// writes: at the slot WordTrigramSlot picks, bit l for the language of LanguageId l.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        "namespace korvane::core {",
        "",
        "// The languages of languages.toml, in its order, when this was written.",
        f"inline constexpr std::size_t WordTableLanguages = {len(languages)};",
        f"inline constexpr unsigned WordTrigramHashBits = {HASH_BITS};",
        f"inline constexpr std::uint64_t WordTrigramMultiplier = 0x{MULTIPLIER:X};",
        "",
        "// A trigram of lower-case letters below U+0500, a word's edge as 0.",
        "constexpr std::size_t WordTrigramSlot(std::uint32_t a, std::uint32_t b, std::uint32_t c) {",
        "  const std::uint64_t key = (std::uint64_t{a} << 22U) | (std::uint64_t{b} << 11U) | c;",
        "  return static_cast<std::size_t>((key * WordTrigramMultiplier) >>",
        "                                  (64U - WordTrigramHashBits));",
        "}",
        "",
        f"inline constexpr std::array<std::uint8_t, {size}> WordTrigrams = {{",
    ]
    row = []
    for value in table:
        row.append(f"{value}")
        if len(row) == 24:
            lines.append("    " + ", ".join(row) + ",")
            row = []
    if row:
        lines.append("    " + ", ".join(row) + ",")
    lines += [
        "};",
        "",
        "// The trigrams of ASCII letters (1 to 26 for a to z) and edges (0) that each language's",
        "// word lists write, at a * 729 + b * 27 + c: bit l for the language of LanguageId l.",
        f"inline constexpr std::array<std::uint8_t, {len(dense)}> AsciiTrigrams = {{",
    ]
    row = []
    for value in dense:
        row.append(f"{value}")
        if len(row) == 24:
            lines.append("    " + ", ".join(row) + ",")
            row = []
    if row:
        lines.append("    " + ", ".join(row) + ",")
    lines += ["};", "", "}  // namespace korvane::core", ""]
    out.write_text("\n".join(lines), encoding="ascii")
    subprocess.run(["clang-format", "-i", str(out)], check=True)
    print(f"wrote {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
