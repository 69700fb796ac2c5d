#!/usr/bin/env python3
"""Write running text that people wrote, in GB 2312, for the benchmark of
the words: the zh_CN manual pages (Debian's manpages-zh) and the Chinese
fortunes (fortunes-zh), repeated to the size asked for. Characters that GB
2312 cannot write are left out; the text is read from the installed
packages and never stored in the tree.

    python3 bench/make_real_corpus.py SIZE OUTPUT
"""

import glob
import gzip
import os
import sys

SOURCES = ["/usr/share/man/zh_CN/**/*.gz", "/usr/share/games/fortunes/*.u8"]


def texts():
    for pattern in SOURCES:
        for path in sorted(glob.glob(pattern, recursive=True)):
            if os.path.isdir(path) or path.endswith(".dat") or os.path.islink(path):
                continue
            opener = gzip.open if path.endswith(".gz") else open
            with opener(path, "rb") as f:
                yield f.read().decode("utf-8", errors="ignore")


def main(argv):
    size, output = int(argv[1]), argv[2]
    text = "".join(texts()).encode("gb2312", errors="ignore")
    if not text:
        print("make_real_corpus: no manual pages or fortunes installed", file=sys.stderr)
        return 1
    with open(output, "wb") as out:
        written = 0
        while written < size:
            piece = text[:size - written]
            # Never end inside a character.
            if len(piece) < len(text) and piece and piece[-1] >= 0xA0:
                high = len(piece) - len(piece.rstrip(bytes(range(0xA0, 0x100))))
                if high % 2:
                    piece = piece[:-1]
            if not piece:
                break
            out.write(piece)
            written += len(piece)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
