#!/usr/bin/env python3
"""Generate resources/data/earth.csv (the country reference list).

Reads the system copy of Debian's iso-codes package:
  /usr/share/iso-codes/json/iso_3166-1.json            (codes, English names)
  /usr/share/locale/ru/LC_MESSAGES/iso_3166-1.mo       (Russian names)
  /usr/share/locale/uk/LC_MESSAGES/iso_3166-1.mo       (Ukrainian names)
and writes a UTF-8 CSV (LF line ends, sorted by a2code) with the columns
  a2code,a3code,numcode,NAME_EN,NAME_RU,NAME_UA
All names are upper case, as the EUR.1 form is filled in capitals.
Two group codes are added: EU (European Union) and EF (EFTA); if iso-codes
ever carries one of these codes itself, the group entry wins.

Usage: python3 tools/refdata/make_earth.py resources/data/earth.csv
The output depends only on the installed iso-codes data (deterministic).
"""

import csv
import gettext
import json
import re
import sys

ISO_JSON = "/usr/share/iso-codes/json/iso_3166-1.json"
MO_FILES = {
    "ru": "/usr/share/locale/ru/LC_MESSAGES/iso_3166-1.mo",
    "uk": "/usr/share/locale/uk/LC_MESSAGES/iso_3166-1.mo",
}

# Group codes used on origin documents; they replace any ISO entry with the
# same alpha-2 code.
GROUPS = {
    "EU": ("EUROPEAN UNION", "ЕВРОПЕЙСКИЙ СОЮЗ", "ЄВРОПЕЙСЬКИЙ СОЮЗ"),
    "EF": ("EFTA", "ЕАСТ", "ЄАВТ"),
}

# Used only when a catalogue has no real translation for a country (the
# catalogue returns the English text).  iso-codes 4.15 lacks the Russian
# name for the renamed Türkiye.
FALLBACK = {
    ("ru", "TR"): "Турция",
}

LATIN = re.compile(r"[A-Za-z\u00C0-\u024F]")


def load_catalogue(path):
    with open(path, "rb") as f:
        return gettext.GNUTranslations(f)


def clean(text):
    """Upper-case a name and normalise punctuation and spacing."""
    text = text.replace("\u2019", "'")   # typographic apostrophe -> ASCII
    text = " ".join(text.split())
    return text.upper()


def translate(cat, lang, a2, msgid):
    text = cat.gettext(msgid)
    if text == msgid or LATIN.search(text):
        if (lang, a2) in FALLBACK:
            return FALLBACK[(lang, a2)]
        print(f"warning: no {lang} name for {a2} ({msgid}); "
              "English name used", file=sys.stderr)
    return text


def main(argv):
    if len(argv) != 2:
        print("usage: make_earth.py OUTPUT.csv", file=sys.stderr)
        return 2
    out_path = argv[1]

    with open(ISO_JSON, encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    cats = {lang: load_catalogue(p) for lang, p in MO_FILES.items()}

    rows = {}
    for c in countries:
        a2 = c["alpha_2"]
        # The ISO short name ("name") is what goes on customs forms; the
        # informal "common_name" (e.g. "South Korea") is not used.
        name = c["name"]
        rows[a2] = [
            a2,
            c.get("alpha_3", ""),
            c.get("numeric", ""),
            clean(name),
            clean(translate(cats["ru"], "ru", a2, name)),
            clean(translate(cats["uk"], "uk", a2, name)),
        ]
    for a2, (en, ru, uk) in GROUPS.items():
        rows[a2] = [a2, "", "", en, ru, uk]

    with open(out_path, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["a2code", "a3code", "numcode",
                    "NAME_EN", "NAME_RU", "NAME_UA"])
        for a2 in sorted(rows):
            w.writerow(rows[a2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
