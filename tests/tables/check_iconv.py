#!/usr/bin/env python3
"""Cross-check against glibc iconv, reached through UTF-8.

For every source character, iconv decodes its code to UTF-8 and encodes that
character into the target coding.  Wherever iconv finds the identical character
in the target, our table must give that target code, except for the accepted
differences listed in iconv_differences.txt; a listed difference that no longer
occurs fails too, so that the list stays true."""

import os
import subprocess
import sys

import tablelib as tl

LIST = os.path.join(tl.HERE, "iconv_differences.txt")
ICONV = {tl.GB: "EUC-CN", tl.BIG5: "BIG5", tl.JIS: "EUC-JP"}


def iconv(frm, to, lines):
    """Convert line by line; a line iconv cannot convert comes out empty."""
    p = subprocess.run(["iconv", "-c", "-f", frm, "-t", to], input=b"\n".join(lines) + b"\n",
                       capture_output=True, timeout=60)
    out = p.stdout.split(b"\n")[:-1]
    if len(out) != len(lines):
        raise RuntimeError("iconv %s -> %s: %d lines in, %d out" % (frm, to, len(lines), len(out)))
    return out


def differences():
    found = {}
    for name in tl.TABLES:
        src, tgt = tl.codings_of(name)
        ours = tl.mapping(name)
        codes = [c for c in tl.grid(src) if tl.char_of(src, c) is not None]
        utf8 = iconv(ICONV[src], "UTF-8", codes)
        peer = iconv("UTF-8", ICONV[tgt], utf8)
        for code, u, p in zip(codes, utf8, peer):
            if len(p) != 2 or p[0] < 0xA1:
                continue
            mine = ours.get(code)
            if mine != p:
                found[(name, code.hex().upper())] = "%s\t%s\t%s\t%s\t%s" % (
                    name, code.hex().upper(), u.decode(), p.hex().upper(),
                    mine.hex().upper() if mine else "none")
    return found


def main(argv):
    found = differences()
    if "--write" in argv[1:]:
        with open(LIST, encoding="utf-8") as f:
            header = "".join(line for line in f if line.startswith("#"))
        with open(LIST, "w", encoding="utf-8", newline="\n") as f:
            f.write(header)
            for key in sorted(found):
                f.write(found[key] + "\n")
        print("wrote %d lines to %s" % (len(found), LIST))
        return 0
    listed = {(r[0], r[1]): r for r in tl.read_list(LIST)}
    fails = []
    for key in sorted(set(found) - set(listed)):
        fails.append("new difference from iconv: %s" % found[key])
    for key in sorted(set(listed) - set(found)):
        fails.append("iconv_differences.txt lists %s, which no longer differs: remove it"
                     % "\t".join(listed[key]))
    for key in sorted(set(found) & set(listed)):
        if found[key].split("\t")[:5] != listed[key][:5]:
            fails.append("difference changed: now %s; listed %s" % (found[key], "\t".join(listed[key])))
    bad = {k[0] for k in set(found) ^ set(listed)}
    renew = ["python3 tests/tables/check_iconv.py --write, then review the difference "
             "of tests/tables/iconv_differences.txt"] if fails else []
    return tl.finish("iconv", fails, len(tl.TABLES) - len(bad), renew)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
