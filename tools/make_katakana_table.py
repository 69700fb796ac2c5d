#!/usr/bin/env python3
"""Writes src/mapping/half_width_katakana_table.h: for each half-width
katakana of JIS EUC text (0x8E and a byte 0xA1 to 0xDF, JIS X 0201), the JIS
X 0208 code of its full-width form, and of the forms it takes with a voiced
or semi-voiced mark after it.

Made from Python's own data, so nothing is typed in by hand:
- the half-width character of a byte is what the euc_jp codec reads from
  0x8E and that byte;
- its full-width form is its NFKC form, and a joined form is the NFKC form
  of the katakana followed by the half-width mark, kept only where that is
  one character the euc_jp codec writes as a JIS X 0208 code (two bytes
  from 0xA1 up);
- the two marks themselves have no spacing NFKC form (NFKC gives the
  combining marks U+3099 and U+309A), so they stand as the spacing marks
  U+309B and U+309C, whose compatibility decomposition is a space and that
  same combining mark; the script checks that.

    python3 tools/make_katakana_table.py          rewrites the file
    python3 tools/make_katakana_table.py --check  compares it, status 1 on a difference
"""

import os
import sys
import unicodedata

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE_FILE = os.path.join("src", "mapping", "half_width_katakana_table.h")
COMMAND = "python3 tools/make_katakana_table.py"

FIRST, LAST = 0xA1, 0xDF
VOICED, SEMI_VOICED = 0xDE, 0xDF
SPACING_MARKS = {VOICED: "\u309b", SEMI_VOICED: "\u309c"}


def half_width(byte):
    return bytes((0x8E, byte)).decode("euc_jp")


def jis_x_0208_code(text):
    """The EUC code of text as one JIS X 0208 character, or 0."""
    if len(text) != 1:
        return 0
    try:
        code = text.encode("euc_jp")
    except UnicodeEncodeError:
        return 0
    if len(code) != 2 or code[0] < 0xA1 or code[1] < 0xA1:
        return 0
    return code[0] << 8 | code[1]


def full_width(byte):
    if byte in SPACING_MARKS:
        spacing = SPACING_MARKS[byte]
        combining = unicodedata.normalize("NFKC", half_width(byte))
        if unicodedata.normalize("NFKD", spacing) != " " + combining:
            sys.exit("%s no longer decomposes to a space and %s" % (ascii(spacing), ascii(combining)))
        return jis_x_0208_code(spacing)
    return jis_x_0208_code(unicodedata.normalize("NFKC", half_width(byte)))


def joined(byte, mark):
    if byte in SPACING_MARKS:
        return 0
    return jis_x_0208_code(unicodedata.normalize("NFKC", half_width(byte) + half_width(mark)))


def table_text():
    lines = [
        "// Made by " + COMMAND + "; do not edit.",
        "// From the euc_jp codec and the NFKC forms of Python's unicodedata.",
        "//",
        "// Row n is the half-width katakana 0x8E, 0xA1 + n of JIS EUC text: the",
        "// JIS X 0208 code (EUC bytes) of its full-width form, then of its form with",
        "// a voiced mark (0x8E 0xDE) after it and with a semi-voiced mark (0x8E",
        "// 0xDF), 0 where JIS X 0208 has no such joined form.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace halvetor {",
        "",
        "namespace katakana_data {",
        "",
        "struct half_width_row {",
        "    std::uint16_t full_width;",
        "    std::uint16_t voiced;",
        "    std::uint16_t semi_voiced;",
        "};",
        "",
        "inline constexpr half_width_row half_width_rows[%d] = {" % (LAST - FIRST + 1),
    ]
    for byte in range(FIRST, LAST + 1):
        full = full_width(byte)
        if full == 0:
            sys.exit("no full-width form for 0x8E 0x%02X" % byte)
        voiced, semi = joined(byte, VOICED), joined(byte, SEMI_VOICED)
        names = [unicodedata.name(half_width(byte)).replace("HALFWIDTH ", "").lower()]
        if voiced:
            names.append("voiced " + bytes.fromhex("%04x" % voiced).decode("euc_jp"))
        if semi:
            names.append("semi-voiced " + bytes.fromhex("%04x" % semi).decode("euc_jp"))
        lines.append("    {0x%04X, 0x%04X, 0x%04X},  // %02X %s" % (full, voiced, semi, byte,
                                                                  ", ".join(names)))
    lines += ["};", "", "}  // namespace katakana_data", "", "}  // namespace halvetor", ""]
    return "\n".join(lines)


def main():
    path = os.path.join(SOURCE_DIR, TABLE_FILE)
    text = table_text()
    if sys.argv[1:] == ["--check"]:
        with open(path, encoding="utf-8") as f:
            if f.read() != text:
                print("%s differs from what the script makes; run: %s" % (TABLE_FILE, COMMAND))
                return 1
        return 0
    if sys.argv[1:]:
        print(__doc__)
        return 2
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
