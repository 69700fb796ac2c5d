#!/usr/bin/env python3
"""Writes web/big5_eten_map.js: the characters of the ETEN rows of Big5,
C6A1 to C7FC (kana, Cyrillic, circled and bracketed numbers), as the
translation tables read them, for the web page's preview and UTF-8 save.

A browser's big5 decoder follows Big5-HKSCS, which puts other characters
at these codes (ぁ at C6E7, where the tables have ゃ); the page reads these
codes through this map and everything else through the decoder.

Made from tools/extracts/codes-big5.txt, the readings the tables were made
from (its first column, Python's big5 codec), so nothing is typed in by
hand; the script stops when a code of the rows has no reading there.

    python3 tools/make_big5_preview_map.py          rewrites the file
    python3 tools/make_big5_preview_map.py --check  compares it, status 1 on a difference
"""

import os
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXTRACT = os.path.join("tools", "extracts", "codes-big5.txt")
MAP_FILE = os.path.join("web", "big5_eten_map.js")
COMMAND = "python3 tools/make_big5_preview_map.py"

# The rows' codes in Big5 order: lead bytes C6 and C7, trail bytes 40 to 7E
# and A1 to FE, from C6A1 up to C7FC.
FIRST, LAST = 0xC6A1, 0xC7FC
TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))


def row_codes():
    return [lead << 8 | trail for lead in (0xC6, 0xC7) for trail in TRAILS
            if FIRST <= (lead << 8 | trail) <= LAST]


def readings(path):
    """Code -> character from the extract's first reading column."""
    found = {}
    with open(path, encoding="utf-8") as extract:
        for line in extract:
            if line.startswith("#") or not line.strip():
                continue
            code, reading = line.rstrip("\n").split("\t")[:2]
            if reading != "-":
                found[int(code, 16)] = chr(int(reading.rstrip("=")[2:], 16))
    return found


def map_text(source_dir):
    read = readings(os.path.join(source_dir, EXTRACT))
    missing = [code for code in row_codes() if code not in read]
    if missing:
        sys.exit("%s: no reading for %s" % (EXTRACT, " ".join("%04X" % c for c in missing)))
    lines = ["// Made by %s; do not edit." % COMMAND,
             "// The ETEN rows of Big5 (C6A1 to C7FC) as the translation tables read",
             "// them (%s), where a browser's big5 decoder reads" % EXTRACT.replace(os.sep, "/"),
             "// other characters. Code -> character.",
             "'use strict';",
             "const big5EtenMap = new Map(["]
    for code in row_codes():
        character = read[code]
        lines.append("  [0x%04X, '\\u%04X'],  // %s" % (code, ord(character), character))
    lines.append("]);")
    return "\n".join(lines) + "\n"


def main(argv):
    path = os.path.join(SOURCE_DIR, MAP_FILE)
    text = map_text(SOURCE_DIR)
    if argv[1:] == ["--check"]:
        with open(path, encoding="utf-8") as current:
            if current.read() != text:
                print("%s differs from what its extract gives; run: %s" % (MAP_FILE, COMMAND))
                return 1
        print("%s is what %s makes" % (MAP_FILE, COMMAND))
        return 0
    if argv[1:]:
        sys.exit(__doc__)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
