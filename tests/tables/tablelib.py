"""Shared helpers of the table tests: the committed tables, the code grids and
the codings, read straight from the files and Python's codecs (not through the
generator, whose work these tests check)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
# The test support, for the checks run by hand (CTest puts it on the path).
sys.path.append(os.path.join(REPO, "tests", "support"))
DATA = os.path.join(REPO, "data")
TOOLS = os.path.join(REPO, "tools")

GB, BIG5, JIS = "gb", "big5", "jis"
WORD = {GB: "-gb", BIG5: "-big", JIS: "-jis"}
LETTER = {"g": GB, "b": BIG5, "j": JIS}
TABLES = ["halvetgb.cod", "halvetgj.cod", "halvetbg.cod",
          "halvetbj.cod", "halvetjg.cod", "halvetjb.cod"]
NAMES = {GB: "GB 2312", BIG5: "Big5", JIS: "JIS EUC"}


def codings_of(table):
    return LETTER[table[6]], LETTER[table[7]]


def table_name(src, tgt):
    inv = {v: k for k, v in LETTER.items()}
    return "halvet%s%s.cod" % (inv[src], inv[tgt])


def grid(coding):
    trails = (list(range(0x40, 0x7F)) if coding == BIG5 else []) + list(range(0xA1, 0xFF))
    return [bytes([lead, trail]) for lead in range(0xA1, 0xFF) for trail in trails]


def _one(b, codec):
    try:
        s = b.decode(codec)
    except UnicodeDecodeError:
        return None
    return s if len(s) == 1 else None


def char_of(coding, code):
    """The character of a code in the coding, or None where it is no character.

    GB 2312 as the gb2312 codec reads it; JIS EUC as euc_jp reads its two-byte
    codes; Big5 as big5 reads it, plus the ETEN codes F9D6..F9FE as cp950
    reads them."""
    if coding == GB:
        return _one(code, "gb2312")
    if coding == JIS:
        return _one(code, "euc_jp")
    ch = _one(code, "big5")
    if ch is None and b"\xf9\xd6" <= code <= b"\xf9\xfe":
        ch = _one(code, "cp950")
    return ch


def code_of(coding, ch):
    """The code of a character in the coding (None where it has none)."""
    codecs = {GB: ["gb2312"], JIS: ["euc_jp"], BIG5: ["big5", "cp950"]}[coding]
    for codec in codecs:
        try:
            b = ch.encode(codec)
        except UnicodeEncodeError:
            continue
        if len(b) == 2 and char_of(coding, b) is not None:
            return b
    return None


def read_table(name, datadir=DATA):
    with open(os.path.join(datadir, name), "rb") as f:
        return f.read()


def records(blob):
    return [blob[i:i + 3] for i in range(0, len(blob), 3)]


def mapping(name, datadir=DATA):
    """{source code: target code} of a committed table (no-equivalent left out)."""
    src, _ = codings_of(name)
    out = {}
    for code, rec in zip(grid(src), records(read_table(name, datadir))):
        if rec[0] != 0x20:
            out[code] = rec[:2]
    return out


def is_ideograph(ch):
    cp = ord(ch)
    return (0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF
            or 0xF900 <= cp <= 0xFAFF or 0x20000 <= cp <= 0x3FFFF)


def read_list(path):
    """Data lines of a committed list, split on tabs; '#' lines are comments."""
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                out.append(line.split("\t"))
    return out


def finish(name, failures, passed, renew=()):
    """Print the failures, how to renew what they found stale, and the closing
    line; return the exit status."""
    for f in failures[:60]:
        print("FAIL: " + f)
    if len(failures) > 60:
        print("FAIL: ... and %d more" % (len(failures) - 60))
    for how in renew:
        print("renew: " + how)
    print("%s: %d passed, %d failed" % (name, passed, len(failures)))
    return 1 if failures else 0
