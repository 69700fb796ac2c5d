#!/usr/bin/env python3
"""One row of the benchmark's words table, with its goals, from the medians
that bench/run.sh's time_commands prints ("name seconds" a line).

    word_rows.py synthetic "FROM TO" RESULTS
        words off and on and the yardstick (iconv GB2312 to BIG5); the goal
        (GB 2312 to Big5 only): on at most 2 times off, and under iconv
    word_rows.py real "FROM TO" RESULTS LIB_OFF_MS LIB_ON_MS
        running text, file to file and in memory through the library (256
        KiB pieces); the goals: on at most 2 times off file to file, at
        most 3 times in memory

Exits 1 where a goal is missed.
"""

import sys


def medians(text):
    return dict((line.split()[0], float(line.split()[1])) for line in text.splitlines())


def main(argv):
    kind, name, t = argv[1], argv[2], medians(argv[3])
    on, off = 1000 * t["on"], 1000 * t["off"]
    if kind == "synthetic":
        yard = 1000 * t["yardstick"]
        ok = name != "-gb -big" or (on <= 2 * off and on < yard)
        goal = ("met" if ok else "MISSED") if name == "-gb -big" else ""
        print(f"{name:<10} {off:9.1f} {on:9.1f} {on / off:8.2f} {yard:9.1f} {on / yard:9.2f} {goal}")
    else:
        lib_off, lib_on = float(argv[4]), float(argv[5])
        ok = on <= 2 * off and lib_on <= 3 * lib_off
        print(f"{name:<10} {off:9.1f} {on:9.1f} {on / off:8.2f} {lib_off:10.1f} {lib_on:10.1f} "
              f"{lib_on / lib_off:10.2f} {'met' if ok else 'MISSED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
