#!/usr/bin/env python3
"""The manual's figures of what the translation tables map, made from the
tables' provenance file data/provenance.json.

    python3 tests/install/manual_figures.py           print the figures (roff)
    python3 tests/install/manual_figures.py --check   exit 1 when doc/halvetor.1 holds others
    python3 tests/install/manual_figures.py --write   put them into doc/halvetor.1

The figures stand in doc/halvetor.1 between the comment lines
'.\\" figures begin' and '.\\" figures end'."""

import json
import os
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MANUAL = os.path.join(ROOT, "doc", "halvetor.1")
PROVENANCE = os.path.join(ROOT, "data", "provenance.json")
BEGIN = '.\\" figures begin\n'
END = '.\\" figures end\n'

# In the order of the converter table.
TABLE_ORDER = ("halvetgb.cod", "halvetgj.cod", "halvetbg.cod",
               "halvetbj.cod", "halvetjg.cod", "halvetjb.cod")


def figures(provenance):
    tables = provenance["tables"]
    lines = [
        ".PP",
        "Each table gives a character of its source coding the same character",
        "in the target coding where that has it, and otherwise its simplified,",
        "traditional or Japanese form or a variant of it.",
        "The figures count the characters of the source coding (the codes that",
        "hold a character) and, of them, those that have an equivalent, those",
        "whose very character the target coding has, and those that the reverse",
        "table turns back into themselves.",
    ]
    for name in TABLE_ORDER:
        t = tables[name]
        # Unbreakable blanks keep "GB 2312" and "JIS EUC" on one line.
        source, target = t["source"].replace(" ", "\\~"), t["target"].replace(" ", "\\~")
        total, mapped = t["source_characters"], t["with_equivalent"]
        lines += [
            ".TP",
            ".BR %s \" (%s to %s)\"" % (name, source, target),
            "%d of the %d %s characters have an equivalent in %s:"
            % (mapped["total"], total["total"], source, target),
            "%d of %d ideographs and %d of %d other characters."
            % (mapped["ideographs"], total["ideographs"], mapped["other"], total["other"]),
            "%s has %d of them as the very same character;" % (target, t["unicode_identity"]["total"]),
            "%d come back unchanged through" % t["round_trip"]["return"],
            ".BR %s ." % t["round_trip_through"],
        ]
    gb_big, big_gb = tables["halvetgb.cod"], tables["halvetbg.cod"]
    lines += [
        ".TP",
        ".B IBM 555",
        "Big5 and IBM 555 map by position in the two grids, so each of the",
        "%d Big5 characters has its IBM\\~555 code and back." % big_gb["source_characters"]["total"],
        "GB\\~2312 into IBM\\~555 maps as",
        ".B halvetgb.cod",
        "does (%d of %d characters), and IBM\\~555 into GB\\~2312 as"
        % (gb_big["with_equivalent"]["total"], gb_big["source_characters"]["total"]),
        ".B halvetbg.cod",
        "does (%d of %d characters)."
        % (big_gb["with_equivalent"]["total"], big_gb["source_characters"]["total"]),
    ]
    return "".join(line + "\n" for line in lines)


def split_manual(text):
    begin = text.index(BEGIN) + len(BEGIN)
    end = text.index(END, begin)
    return text[:begin], text[begin:end], text[end:]


def main(argv):
    with open(PROVENANCE, encoding="utf-8") as f:
        wanted = figures(json.load(f))
    if len(argv) == 1:
        sys.stdout.write(wanted)
        return 0
    with open(MANUAL, encoding="utf-8") as f:
        head, present, tail = split_manual(f.read())
    if argv[1] == "--check":
        if present == wanted:
            return 0
        print("doc/halvetor.1: the figures differ from data/provenance.json; renew them with\n"
              "    python3 tests/install/manual_figures.py --write", file=sys.stderr)
        return 1
    if argv[1] == "--write":
        with open(MANUAL, "w", encoding="utf-8") as f:
            f.write(head + wanted + tail)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
