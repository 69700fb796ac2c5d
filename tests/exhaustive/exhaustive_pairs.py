#!/usr/bin/env python3
"""Every lead byte with every second byte and with the end of the input,
through every converter row of the built program.

The program is copied beside crafted translation tables (whose every record
is known) into a temporary directory. For each row and each lead byte (0xA0
to 0xFF, 0x89 to 0xFF for IBM 555 text) one run converts the lead byte
followed by each second byte 0x00 to 0xFF (0x0D is dropped by the input
stream, so there the byte after it is the second byte; 0x1A ends the input)
and then the lead byte alone at the end; two more runs cut the lead byte off
by a 0x1A and by a carriage return before the end. The output must be, pair
for pair, the lookup result or the target's substitute, with each 0x0A
written as CR LF; a line feed after a lead byte is no second byte: the
substitute, then the line end. Every run ends with status 0 and says nothing.
"""

import concurrent.futures
import os
import sys

from halvetor_support.codings import big5_entry, row_94_entry
from halvetor_support.sandbox import Sandbox

MARK = 0x20
CR, LF, EOF_MARK = 0x0D, 0x0A, 0x1A

# Substitutes by target coding, one with a line feed in either place.
SUBSTITUTES = {"jis": b"J!", "big": b"\nB", "gb": b"G\n", "ibm": b"I#"}
ENVIRONMENT = {
    "HALVJISEUC": SUBSTITUTES["jis"],
    "HALVBIG5": SUBSTITUTES["big"],
    "HALVGB2312": SUBSTITUTES["gb"],
    "HALVIBM555": SUBSTITUTES["ibm"],
}

ROW_94_RECORDS = 94 * 94
BIG_5_RECORDS = 94 * 157

# The first bytes of the crafted records: the Big5 lead range and bytes
# below it, the mark, a line feed, zero and 0xFF.
FIRST_BYTES = list(range(0xA1, 0xFF)) + [0x41, MARK, LF, 0x00, 0xFF, 0xA0]


def record(file_index, n):
    """The two bytes of record n of crafted file file_index: they differ from
    record to record and never are CR or 0x1A, which a record cannot hold."""
    first = FIRST_BYTES[(n * 7 + file_index) % len(FIRST_BYTES)]
    second = (n * 11 + file_index * 3) % 256
    if second in (CR, EOF_MARK):
        second += 1
    return first, second


FILES = {
    "halvetgb.cod": ROW_94_RECORDS,
    "halvetgj.cod": ROW_94_RECORDS,
    "halvetjg.cod": ROW_94_RECORDS,
    "halvetjb.cod": ROW_94_RECORDS,
    "halvetbg.cod": BIG_5_RECORDS,
    "halvetbj.cod": BIG_5_RECORDS,
}


def make_tables(box):
    tables = {}
    for index, (name, count) in enumerate(sorted(FILES.items())):
        entries = [None] + [record(index, n) for n in range(1, count + 1)]
        tables[name] = entries
        box.write(name, b"".join(bytes([a, b, LF]) for a, b in entries[1:]))
    return tables


# The arithmetic between the Big5 and IBM 555 grids.
def ibm_555_entry(lead, trail):
    if 0x40 <= trail <= 0x7E:
        column = trail - 0x40 + 1
    elif 0x80 <= trail <= 0xFC:
        column = trail - 0x80 + 64
    else:
        return None
    return (lead - 0x89) * 188 + column


def big_5_to_ibm_555(lead, trail):
    n = big5_entry(lead, trail)
    if n is None:
        return None
    m = n + 93 if n > 408 else n
    row, column = divmod(m - 1, 188)
    return 0x89 + row, (0x40 + column if column < 63 else 0x80 + column - 63)


def ibm_555_to_big_5(lead, trail):
    """The Big5 code of a mapped IBM 555 code: entries 1 to 408 and 502 to
    14,851; the 93 cells between stand for no Big5 code."""
    if not 0x89 <= lead <= 0xD7:
        return None
    m = ibm_555_entry(lead, trail)
    if m is None or 408 < m <= 501 or m > 14851:
        return None
    n = m - 93 if m > 408 else m
    row, column = divmod(n - 1, 157)
    return 0xA1 + row, (0x40 + column if column < 63 else 0xA1 + column - 63)


def through(table, entry):
    return None if entry is None else table[entry]


def rows(tables):
    """(first word, second word, first lead byte, lookup, target) per row;
    a lookup gives a pair, or None for no equivalent."""
    gb, gj, jg, jb, bg, bj = (tables[n] for n in (
        "halvetgb.cod", "halvetgj.cod", "halvetjg.cod", "halvetjb.cod", "halvetbg.cod", "halvetbj.cod"))

    def gb_to_ibm(lead, trail):
        big = through(gb, row_94_entry(lead, trail))
        if big is None or big[0] < 0xA1:
            return None
        return big_5_to_ibm_555(*big)

    def ibm_to_gb(lead, trail):
        big = ibm_555_to_big_5(lead, trail)
        return None if big is None else through(bg, big5_entry(*big))

    return [
        ("-gb", "-big", 0xA0, lambda l, t: through(gb, row_94_entry(l, t)), "big"),
        ("-gb", "-ibm", 0xA0, gb_to_ibm, "ibm"),
        ("-gb", "-jis", 0xA0, lambda l, t: through(gj, row_94_entry(l, t)), "jis"),
        ("-big", "-gb", 0xA0, lambda l, t: through(bg, big5_entry(l, t)), "gb"),
        ("-big", "-ibm", 0xA0, big_5_to_ibm_555, "ibm"),
        ("-big", "-jis", 0xA0, lambda l, t: through(bj, big5_entry(l, t)), "jis"),
        ("-jis", "-gb", 0xA0, lambda l, t: through(jg, row_94_entry(l, t)), "gb"),
        ("-jis", "-big", 0xA0, lambda l, t: through(jb, row_94_entry(l, t)), "big"),
        ("-ibm", "-big", 0x89, ibm_555_to_big_5, "big"),
        ("-ibm", "-gb", 0x89, ibm_to_gb, "gb"),
    ]


def text(pair):
    return bytes(pair).replace(b"\n", b"\r\n")


def written(lookup, target, lead, trail):
    """What a double-byte character becomes; trail None is the end of input."""
    result = None if trail is None else lookup(lead, trail)
    if result is None or result[0] == MARK:
        return text(SUBSTITUTES[target])
    return text((result[0] & 0xFF, result[1] & 0xFF))


def cases(row):
    """(name, input, expected pieces) for every run of one row; a piece is
    (what it stands for, bytes)."""
    first_word, second_word, first_lead, lookup, target = row
    for lead in range(first_lead, 0x100):
        data = bytearray()
        pieces = []
        for second in range(0x100):
            if second == EOF_MARK:
                continue
            trail = 0x41 if second == CR else second
            data += bytes([lead, second]) if second != CR else bytes([lead, CR, trail])
            if second == LF:
                # A line feed ends the character: the substitute, then the line end.
                piece = written(lookup, target, lead, None) + b"\r\n"
            else:
                piece = written(lookup, target, lead, trail)
            pieces.append(("%02X %02X" % (lead, second), piece))
        data.append(lead)
        pieces.append(("%02X at the end" % lead, written(lookup, target, lead, None)))
        yield "%s %s lead %02X" % (first_word, second_word, lead), bytes(data), pieces
        cut = written(lookup, target, lead, None)
        yield ("%s %s lead %02X before 0x1A" % (first_word, second_word, lead),
               bytes([lead, EOF_MARK, lead, 0x41]), [("%02X 1A" % lead, cut)])
        yield ("%s %s lead %02X before CR and the end" % (first_word, second_word, lead),
               bytes([lead, CR]), [("%02X 0D" % lead, cut)])


def run(box, row, name, data, pieces):
    result = box.convert(row[0], row[1], data, env=ENVIRONMENT)
    problems = []
    if result.status != 0:
        problems.append("status %d" % result.status)
    if result.stderr:
        problems.append("message %r" % result.stderr[:300])
    expected = b"".join(p[1] for p in pieces)
    if result.stdout != expected:
        at = 0
        for label, piece in pieces:
            if result.stdout[at:at + len(piece)] != piece:
                problems.append("pair %s: wrote %s, expected %s" % (
                    label, result.stdout[at:at + len(piece)].hex(" "), piece.hex(" ")))
                break
            at += len(piece)
        else:
            problems.append("%d bytes more than expected" % (len(result.stdout) - len(expected)))
    return ["%s: %s" % (name, p) for p in problems]


def main():
    with Sandbox() as box:
        tables = make_tables(box)
        jobs = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            for row in rows(tables):
                for name, data, pieces in cases(row):
                    jobs.append(pool.submit(run, box, row, name, data, pieces))
            failures = [line for job in jobs for line in job.result()]
    for line in failures[:40]:
        print(line)
    if failures:
        print("%d of %d runs went wrong" % (len(set(f.split(":")[0] for f in failures)), len(jobs)))
        sys.exit(1)
    print("%d runs: every pair gave its lookup result or its substitute" % len(jobs))


if __name__ == "__main__":
    main()
