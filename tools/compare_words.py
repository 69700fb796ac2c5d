#!/usr/bin/env python3
"""Compare the ways of converting by words on running text that has no
second form to measure against: where the tables alone, the word files
matched leftmost-longest and the division into the most likely words write
different characters.

    python3 tools/compare_words.py manpages      the zh_CN manual pages,
                                                 GB 2312 to Big5
    python3 tools/compare_words.py fortunes      the traditional fortunes of
                                                 fortunes-zh, Big5 to GB 2312
    python3 tools/compare_words.py catalogues    every installed zh_TW message
                                                 catalogue, Big5 to GB 2312
    ... --show 50                                also 50 of the characters where
                                                 the two word parses differ, in
                                                 their context, spread evenly
    ... --show 50 --against-tables               the same where the likely words
                                                 and the tables alone differ

A text in a character that the source coding lacks is cut there (the
character is written as '?'), as a user would have to.  Nothing of this text
is committed: it is read from the installed packages when the script runs.
"""

import argparse
import gettext
import glob
import gzip
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tablegen import parse, vocabulary  # noqa: E402
from tablegen.codings import BIG5, DATA, GB, is_ideograph  # noqa: E402
from measure_words import CODECS, WAYS, by_model  # noqa: E402

MANPAGES = "/usr/share/man/zh_CN"
FORTUNES = "/usr/share/games/fortunes/chinese.u8"
CATALOGUES = "/usr/share/locale/zh_TW/LC_MESSAGES"

# Characters common in running text whose simplified and traditional forms
# differ: a fortune holding more of the traditional forms is written so.
SIMPLIFIED = set("这个们说时会东车来为国发对还过么进动种现经处间门问长开见关头实与义从书边记认让话语请读谁论")
TRADITIONAL = set("這個們說時會東車來為國發對還過麼進動種現經處間門問長開見關頭實與義從書邊記認讓話語請讀誰論")


def manpages():
    for path in sorted(glob.glob(os.path.join(MANPAGES, "man*", "*"))):
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rb") as f:
            yield from f.read().decode("utf-8", errors="replace").split("\n")


def fortunes():
    with open(FORTUNES, encoding="utf-8") as f:
        for fortune in f.read().split("\n%\n"):
            if (sum(c in TRADITIONAL for c in fortune) >= 2
                    and sum(c in TRADITIONAL for c in fortune)
                    > sum(c in SIMPLIFIED for c in fortune)):
                yield from fortune.split("\n")


def catalogues():
    for path in sorted(glob.glob(os.path.join(CATALOGUES, "*.mo"))):
        with open(path, "rb") as f:
            try:
                catalogue = gettext.GNUTranslations(f)._catalog
            except (OSError, UnicodeDecodeError):
                continue
        for key, text in sorted(catalogue.items(), key=lambda kv: str(kv[0])):
            if key and isinstance(text, str):
                yield from text.split("\n")


CORPORA = {"manpages": (manpages, GB, BIG5, "halvetgb"),
           "fortunes": (fortunes, BIG5, GB, "halvetbg"),
           "catalogues": (catalogues, BIG5, GB, "halvetbg")}


def source_texts(lines, src):
    codec = CODECS[src]
    out = []
    for line in lines:
        if any(is_ideograph(c) for c in line):
            out.append(line.encode(codec, errors="replace"))
    return out


def compare(texts, outputs, src, tgt):
    """{(way a, way b): [(text index, character index)]} of the ideographs of
    the source where two ways write different characters, and the count."""
    decoded = {way: [o.decode(CODECS[tgt], errors="replace") for o in out]
               for way, out in outputs.items()}
    count, differ = 0, {}
    for n, t in enumerate(texts):
        source = t.decode(CODECS[src], errors="replace")
        for i, ch in enumerate(source):
            if not is_ideograph(ch):
                continue
            count += 1
            for a in range(len(WAYS)):
                for b in range(a + 1, len(WAYS)):
                    x, y = decoded[WAYS[a]][n], decoded[WAYS[b]][n]
                    if i >= len(x) or i >= len(y) or x[i] != y[i]:
                        differ.setdefault((WAYS[a], WAYS[b]), []).append((n, i))
    return count, differ


def context(texts, outputs, src, tgt, n, i, width=8):
    s = texts[n].decode(CODECS[src], errors="replace")
    lo, hi = max(0, i - width), i + width + 1
    cols = [s[lo:hi]]
    for way in WAYS:
        cols.append(outputs[way][n].decode(CODECS[tgt], errors="replace")[lo:hi])
    return "%s [%s]\t%s" % (cols[0], s[i], "\t".join(cols[1:]))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("corpus", choices=sorted(CORPORA))
    ap.add_argument("--show", type=int, default=0)
    ap.add_argument("--entry-count", type=int, default=vocabulary.ENTRY_COUNT)
    ap.add_argument("--longest-from", default=DATA,
                    help="the folder of the word files that the longest words read")
    ap.add_argument("--against-tables", action="store_true",
                    help="show where the likely words differ from the tables alone")
    args = ap.parse_args(argv)
    read, src, tgt, name = CORPORA[args.corpus]
    texts = source_texts(read(), src)
    vocab = parse.load_vocabulary(args.entry_count)
    outputs = {way: by_model(src, name, texts, way, vocab, args.longest_from) for way in WAYS}
    count, differ = compare(texts, outputs, src, tgt)
    print("%s: %d lines, %d ideographs" % (args.corpus, len(texts), count))
    for (a, b), where in sorted(differ.items()):
        print("    %s and %s differ in %d characters (%.2f per thousand)"
              % (a, b, len(where), 1000.0 * len(where) / max(count, 1)))
    where = differ.get((WAYS[0] if args.against_tables else WAYS[1], WAYS[2]), [])
    if args.show and where:
        print("source [character]\t" + "\t".join(WAYS))
        step = max(1, len(where) // args.show)
        for n, i in where[::step][:args.show]:
            print(context(texts, outputs, src, tgt, n, i))
    return 0


if __name__ == "__main__":
    sys.exit(main())
