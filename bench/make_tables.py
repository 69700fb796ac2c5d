#!/usr/bin/env python3
"""Writes six crafted translation files for timing runs.

Each file covers the whole domain of its source grid (8,836 records for a
GB 2312 or JIS EUC source, 14,758 for Big5) with valid codes of the target
grid chosen by a fixed seed, and a few no-equivalent records. The mapping
means nothing; it costs the converters what a real table costs them.

    make_tables.py DIR
"""

import os
import random
import sys

ROW_94 = range(0xA1, 0xFF)
BIG_5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))

RECORDS = {"g": 94 * 94, "j": 94 * 94, "b": 94 * 157}
TARGETS = {
    "g": [(lead, trail) for lead in range(0xB0, 0xF8) for trail in ROW_94],
    "j": [(lead, trail) for lead in range(0xB0, 0xF5) for trail in ROW_94],
    "b": [(lead, trail) for lead in range(0xA4, 0xFA) for trail in BIG_5_TRAILS],
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_tables.py DIR")
    directory = sys.argv[1]
    for source in "gbj":
        for target in "gbj":
            if source == target:
                continue
            rnd = random.Random(f"tables-{source}{target}")
            out = bytearray()
            for _ in range(RECORDS[source]):
                if rnd.random() < 0.03:
                    out += b"  \n"
                else:
                    out += bytes(rnd.choice(TARGETS[target])) + b"\n"
            with open(os.path.join(directory, f"halvet{source}{target}.cod"), "wb") as f:
                f.write(out)


if __name__ == "__main__":
    main()
