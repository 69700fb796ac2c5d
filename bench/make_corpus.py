#!/usr/bin/env python3
"""Writes a deterministic benchmark text in GB 2312, Big5 or JIS EUC.

The text is made of lines of mixed runs: double-byte characters drawn from
the common regions of the coding's code grid (with a skewed frequency, as
real text has), full-width punctuation, and ASCII words, digits, spaces and
line feeds. About 40 % of the bytes belong to double-byte characters.

    make_corpus.py CODING SIZE OUT      CODING: gb, big or jis; SIZE in bytes

The same arguments always give the same bytes (fixed seed). A block of a few
MiB is generated and repeated up to SIZE, cut at a line end.
"""

import random
import sys

SEED = 5555
BLOCK = 4 * 1024 * 1024


def cells(lead_first, lead_last, trails, last_cell=None):
    out = []
    for lead in range(lead_first, lead_last + 1):
        for trail in trails:
            if last_cell is not None and (lead, trail) > last_cell:
                return out
            out.append(bytes((lead, trail)))
    return out


ROW_94 = range(0xA1, 0xFF)
BIG_5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))

# Per coding: (weight, pool) of characters, and the full-width punctuation.
GRIDS = {
    # GB 2312: level-1 hanzi, rows 0xB0 to 0xD7 (0xD7 ends at 0xF9).
    "gb": {
        "chars": [(1.0, cells(0xB0, 0xD7, ROW_94, (0xD7, 0xF9)))],
        "punct": [bytes((0xA3, t)) for t in (0xAC, 0xAE, 0xBA, 0xBB, 0xA1, 0xBF)]
        + [bytes((0xA1, t)) for t in (0xA3, 0xA2, 0xB0, 0xB1)],
    },
    # Big5: frequent hanzi, 0xA440 to 0xC67E.
    "big": {
        "chars": [(1.0, cells(0xA4, 0xC6, BIG_5_TRAILS, (0xC6, 0x7E)))],
        "punct": [bytes((0xA1, t)) for t in (0x41, 0x43, 0x44, 0x46, 0x47, 0x48, 0x49, 0x42)],
    },
    # JIS EUC: level-1 kanji 0xB0A1 to 0xCFD3, hiragana and katakana rows.
    "jis": {
        "chars": [
            (0.45, cells(0xB0, 0xCF, ROW_94, (0xCF, 0xD3))),
            (0.45, cells(0xA4, 0xA4, range(0xA1, 0xF4))),
            (0.10, cells(0xA5, 0xA5, range(0xA1, 0xF7))),
        ],
        "punct": [bytes((0xA1, t)) for t in (0xA2, 0xA3, 0xA4, 0xA5, 0xD6, 0xD7, 0xA9, 0xAA)],
    },
}

WORDS = (
    "the of and to a in is it you that he was for on are with as his they be at one have "
    "this from or had by word but what some we can out other were all there when up use "
    "your how said an each she which do their time if will way about many then them write "
    "would like so these her long make thing see him two has look more day could go come "
    "did number sound no most people my over know water than call first who may down side "
    "been now find any new work part take get place made live where after back little only "
    "round man year came show every good me give our under name very through just form "
    "sentence great think say help low line differ turn cause much mean before move right "
    "file text table code page program convert output input 0 1 2 3 10 42 100 1995 2024 "
    "Unix DOS README Makefile main() -v --help (see) \"quoted\" e.g. i.e. etc."
).split()


def zipf_weights(count, exponent=1.0):
    return [1.0 / (rank + 1) ** exponent for rank in range(count)]


def make_block(coding, rnd):
    grid = GRIDS[coding]
    pools = []
    for weight, pool in grid["chars"]:
        pool = list(pool)
        rnd.shuffle(pool)  # frequency rank independent of code order
        pools.append((weight, pool))
    # Characters by frequency: a few thousand distinct, the first hundreds common.
    draw_pools = []
    for weight, pool in pools:
        cum = []
        total = 0.0
        for w in zipf_weights(len(pool), 0.9):
            total += w
            cum.append(total)
        draw_pools.append((weight, pool, cum))
    word_cum = []
    total = 0.0
    for w in zipf_weights(len(WORDS), 1.1):
        total += w
        word_cum.append(total)

    out = bytearray()
    while len(out) < BLOCK:
        # One paragraph of lines, then an empty line now and then.
        for _ in range(rnd.randint(1, 12)):
            width = rnd.randint(20, 78)
            line = bytearray()
            while len(line) < width:
                if rnd.random() < 0.38:
                    # A run of double-byte characters, often ending in punctuation.
                    length = min(int(rnd.expovariate(1 / 7)) + 1, 40)
                    weight_pick = rnd.random()
                    for weight, pool, cum in draw_pools:
                        weight_pick -= weight
                        if weight_pick <= 0:
                            break
                    line += b"".join(rnd.choices(pool, cum_weights=cum, k=length))
                    if rnd.random() < 0.35:
                        line += rnd.choice(grid["punct"])
                else:
                    count = rnd.randint(1, 6)
                    words = rnd.choices(WORDS, cum_weights=word_cum, k=count)
                    line += " ".join(words).encode("ascii")
                    line += rnd.choice((b" ", b" ", b", ", b". ", b""))
            out += line.rstrip(b" ") + b"\n"
        if rnd.random() < 0.4:
            out += b"\n"
    return bytes(out)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in GRIDS:
        sys.exit("usage: make_corpus.py gb|big|jis SIZE OUT")
    coding, size, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rnd = random.Random(f"{SEED}-{coding}")
    block = make_block(coding, rnd)
    with open(path, "wb") as out:
        left = size
        while left >= len(block):
            out.write(block)
            left -= len(block)
        if left > 0:
            cut = block.rfind(b"\n", 0, left) + 1
            out.write(block[:cut])


if __name__ == "__main__":
    main()
