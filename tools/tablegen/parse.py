"""A model of the conversion by words in the Chinese directions: each run of
double-byte characters is divided into the words that are the most likely
by the vocabulary (data/halvetcn.voc, see vocabulary.py), and each word takes
its form from the word file, the tables filling the rest.

The rule, as the program applies it:

  - A run is a maximal stretch of complete double-byte characters of the
    source grid, as words.convert() cuts it; anything else ends it.
  - Each character has a key in the vocabulary: from GB 2312 its own code,
    from Big5 the GB 2312 code that halvetbg.cod gives it.  A character
    without one is a word of one character only.
  - The words that may stand in the division: a vocabulary word (on the
    keys) at its cost; a word-file entry (on the source bytes) at the lesser
    of its vocabulary cost and the entry cost; a single character that is no
    vocabulary word at the unknown cost.
  - The division is the one of least summed cost: best[k] is the least of
    best[start] + cost over the words ending at k, and where two sums are
    equal the word with the smaller start (the longer last word) wins.
  - A word's form: where its span is an entry of the word file, the entry's
    target; otherwise the entries inside it by leftmost-longest match within
    the word; every character left by its table.

The program streams and may cut a run at a bounded look-back; this model
parses whole runs, which is what the program's parse equals on the text it
was measured on.
"""

import os

from . import vocabulary
from .codings import BIG5, DATA, EXTRACTS
from .words import LONGEST, Table, convert_runs


# From Big5, an entry weighs as its target, the GB 2312 word, where the
# vocabulary has it: the keys of its span are the table's forms (着作 for
# 著作), no word where the entry is needed.
BY_TARGET = True


def codes_of(raw):
    return tuple(raw[i] << 8 | raw[i + 1] for i in range(0, len(raw), 2))


class Vocabulary:
    """The words of the vocabulary with their costs, as tuples of GB 2312
    codes, and the prefixes that a longer word continues."""

    def __init__(self, total, words, entry_count=vocabulary.ENTRY_COUNT):
        self.counts = words
        self.costs, self.unknown = vocabulary.costs(total, words)
        self.entry = vocabulary.cost(total, entry_count)
        self.prefixes = {w[:n] for w in self.costs for n in range(1, len(w))}


def load_vocabulary(entry_count=vocabulary.ENTRY_COUNT, extracts=EXTRACTS):
    total, words = vocabulary.read_extract(os.path.join(extracts, vocabulary.EXTRACT))
    return Vocabulary(total, words, entry_count)


class Direction:
    """What one Chinese direction parses with: its table, its word file and
    the vocabulary, with the keys of a Big5 source read through halvetbg.cod."""

    def __init__(self, coding, table, words, vocab, key_table=None, by_target=BY_TARGET):
        self.coding, self.table, self.words, self.vocab = coding, table, words, vocab
        self.key_table = key_table
        # Each entry's cost: the entry cost, or the vocabulary's cost of its
        # GB 2312 word where that is less (from Big5, the entry's target).
        self.entry_costs = {}
        for src, tgt in words.items():
            side = tgt if key_table is not None and by_target else None
            c = vocab.costs.get(codes_of(side)) if side is not None else None
            self.entry_costs[src] = vocab.entry if c is None else min(c, vocab.entry)
        self.entry_prefixes = {k[:n] for k in words for n in range(2, len(k), 2)}
        self.longest = max((len(k) // 2 for k in words), default=0)

    def key(self, code):
        if self.key_table is None:
            return code
        return self.key_table.lookup(code)


def load_direction(name, coding, vocab, data=DATA):
    """The direction of the translation file `name` (halvetgb, halvetbg) as
    committed in data/."""
    def read(fn):
        with open(os.path.join(data, fn), "rb") as f:
            return f.read()

    words = {}
    for line in read(name + ".wrd").split(b"\n"):
        if line and not line.startswith(b"#"):
            a, b = line.split(b"\t")
            words[a] = b
    key_table = Table(BIG5, read("halvetbg.cod")) if coding == BIG5 else None
    return Direction(coding, Table(coding, read(name + ".cod")), words, vocab, key_table)


def divide(d, run):
    """The division of a run (its source bytes, whole characters) into words:
    [(start, end)] in characters."""
    n = len(run) // 2
    codes = [run[2 * i] << 8 | run[2 * i + 1] for i in range(n)]
    keys = [d.key(c) for c in codes]
    costs, prefixes = d.vocab.costs, d.vocab.prefixes
    inf = float("inf")
    best = [0] + [inf] * n
    back = [0] * (n + 1)

    def offer(start, end, c):
        total = best[start] + c
        if total < best[end]:
            best[end], back[end] = total, start

    for s in range(n):
        if keys[s] is None:
            offer(s, s + 1, d.vocab.unknown)
            continue
        key = (keys[s],)
        offer(s, s + 1, costs.get(key, d.vocab.unknown))
        in_vocab, in_file = key in prefixes, run[2 * s:2 * s + 2] in d.entry_prefixes
        for e in range(s + 2, min(n, s + max(LONGEST, vocabulary.LONGEST)) + 1):
            if keys[e - 1] is None:
                break
            key += (keys[e - 1],)
            c = costs.get(key) if in_vocab else None
            if in_file:
                src = run[2 * s:2 * e]
                if src in d.words:
                    e_cost = d.entry_costs[src]
                    c = e_cost if c is None else min(c, e_cost)
                in_file = src in d.entry_prefixes
            if c is not None:
                offer(s, e, c)
            in_vocab = in_vocab and key in prefixes
            if not in_vocab and not in_file:
                break
    # Offers are made in order of start, so that of two equal sums the word
    # of the smaller start stands: the longer last word.
    out, k = [], n
    while k > 0:
        out.append((back[k], k))
        k = back[k]
    return out[::-1]


def char_form(d, run, i, substitute):
    t = d.table.lookup(run[2 * i] << 8 | run[2 * i + 1])
    return substitute if t is None else bytes([t >> 8, t & 0xFF])


def word_form(d, run, start, end, substitute):
    """A word's target bytes: its entry, else the entries inside it from the
    left, longest first, else the characters by the table."""
    whole = d.words.get(run[2 * start:2 * end])
    if whole is not None:
        return whole
    out, i = bytearray(), start
    while i < end:
        for k in range(min(end, i + d.longest), i + 1, -1):
            target = d.words.get(run[2 * i:2 * k])
            if target is not None:
                out += target
                i = k
                break
        else:
            out += char_form(d, run, i, substitute)
            i += 1
    return bytes(out)


def convert_run(d, run, substitute=b"\xa1\xbc"):
    return b"".join(word_form(d, run, s, e, substitute) for s, e in divide(d, run))


def convert(d, data, substitute=b"\xa1\xbc"):
    """The bytes that the program writes for `data` in this direction with
    words on: single bytes and broken characters as words.convert() takes
    them, each run of double-byte characters by the most likely words."""
    return convert_runs(d.coding, d.table, data,
                        lambda run: convert_run(d, run, substitute), substitute)
