#!/usr/bin/env python3
"""Generate halvetor's six translation files, six word files, the words' vocabulary
and their provenance.

    python3 tools/maketables.py            write data/*.cod, data/*.wrd,
                                           data/halvetcn.voc and data/provenance.json
    python3 tools/maketables.py --check    regenerate into a temporary directory and
                                           compare byte for byte with data/
    python3 tools/maketables.py --refresh  rebuild tools/extracts/ from the installed
                                           Debian packages (unicode-data, opencc,
                                           libopencc-data, python3-jieba) and this
                                           interpreter's codecs

Generation reads only the committed extracts in tools/extracts/, so it needs no
network and no installed package, and gives the same bytes on any machine.

A translation file holds one record per source code, in entry-number order:
the two bytes of the target code and a line feed, or two spaces and a line feed
where the target coding has no equivalent.  A GB 2312 or JIS EUC source has
94 x 94 = 8,836 records (entry = (lead - 0xA1) * 94 + trail - 0xA1 + 1); a Big5
source has 94 x 157 = 14,758 records (trail bytes 0x40..0x7E are columns 1..63,
0xA1..0xFE columns 64..157).

The work is done in tools/tablegen/: codings.py (the codings, their grids and
the six tables), sources.py (reading the extracts), evidence.py (the counts
that order a character's several candidates; the choices made against them
are in hand_choices.txt), policy.py (the mapping
policy with its hand lists, written down next to the code that applies it),
examples.py (reading examples.txt, the examples that the tables must get
right, which the program's check reads too), output.py (writing and checking the tables),
words.py (the word files, made from the phrase dictionaries and checked against
the tables), vocabulary.py (the vocabulary that the conversion by words divides
a run with, in the compact form the program maps) and refresh.py (rebuilding
the extracts).
"""

import argparse
import sys

from tablegen.codings import DATA, EXTRACTS, REGENERATE, TableError
from tablegen.output import check, generate


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    g = ap.add_mutually_exclusive_group()
    g.add_argument("--check", action="store_true",
                   help="regenerate into a temporary directory and compare with data/")
    g.add_argument("--refresh", action="store_true",
                   help="rebuild tools/extracts/ from the installed Debian packages")
    ap.add_argument("--out", default=DATA, help="output directory (default data/)")
    args = ap.parse_args(argv)
    try:
        if args.check:
            return check(args.out)
        if args.refresh:
            from tablegen import refresh
            refresh.refresh(EXTRACTS)
            print("extracts rebuilt; now run:  " + REGENERATE)
            return 0
        prov = generate(args.out)
    except TableError as e:
        print("maketables: ERROR: %s" % e, file=sys.stderr)
        return 1
    for name, t in prov["tables"].items():
        w, i, tot = t["with_equivalent"], t["unicode_identity"], t["source_characters"]
        print("%s %-7s -> %-7s  %5d of %5d with equivalent (ideographs %5d, other %4d);"
              " identity %5d; round trip %d returned, %d one-way"
              % (name, t["source"], t["target"], w["total"], tot["total"], w["ideographs"],
                 w["other"], i["total"], t["round_trip"]["return"], t["round_trip"]["one_way"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
