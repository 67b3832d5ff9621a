#!/usr/bin/env python3
"""The interface texts in src and resources: no word mixes Latin and Cyrillic letters and no
lone Latin letter stands among Cyrillic words (a Latin "c" or "o" looks right and reads
wrong to a screen reader or a search), and the halves of a "Russian|Ukrainian" text hold no letter of the other language."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
ADJACENT = re.compile(r'(?:(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"(?:_s)?\s*)+')
ESCAPE = re.compile(r"\\.")
WORD = re.compile(r"[A-Za-zА-Яа-яЁёІіЇїЄєҐґ]+")
CYRILLIC = re.compile(r"[А-Яа-яЁёІіЇїЄєҐґ]")
LATIN = re.compile(r"[A-Za-z]")
# A lone Latin letter that has a Cyrillic twin, inside a Cyrillic text ("c файлом", "2024 p.").
LONE_TWIN = re.compile(r"(?<![\w.*%/\\-])[caeopxyiACEHKMOPTBX](?![\w/-]|\.\w)")
ONLY_RUSSIAN = re.compile(r"[ЫыЭэЁёЪъ]")
ONLY_UKRAINIAN = re.compile(r"[ІіЇїЄєҐґ]")


def texts():
    """(place, text) of each string in the sources (adjacent literals joined) and each line
    of the text resources."""
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        source = path.read_text(encoding="utf-8")
        for match in ADJACENT.finditer(source):
            text = "".join(LITERAL.findall(match.group(0)))
            line = source.count("\n", 0, match.start()) + 1
            yield f"{path.relative_to(ROOT)}:{line}", ESCAPE.sub(" ", text)
    for path in sorted((ROOT / "resources").rglob("*")):
        if path.suffix not in (".txt", ".csv", ".xml", ".html"):
            continue
        for line, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            yield f"{path.relative_to(ROOT)}:{line}", text


def faults():
    for place, text in texts():
        for word in WORD.findall(text):
            if CYRILLIC.search(word) and LATIN.search(word):
                yield f"{place}: Latin and Cyrillic letters in one word: {word}"
        for half in text.split("|"):
            if CYRILLIC.search(half):
                for letter in LONE_TWIN.findall(half):
                    yield f"{place}: a Latin '{letter}' among Cyrillic words: {half}"
        halves = text.split("|")
        if len(halves) == 2 and CYRILLIC.search(halves[0]) and CYRILLIC.search(halves[1]):
            russian, ukrainian = halves
            if ONLY_UKRAINIAN.search(russian):
                yield f"{place}: Ukrainian letter in the Russian half: {russian}"
            if ONLY_RUSSIAN.search(ukrainian):
                yield f"{place}: Russian letter in the Ukrainian half: {ukrainian}"


found = list(faults())
print("\n".join(found) if found else "texts: no mixed words or letters")
sys.exit(1 if found else 0)
