#!/usr/bin/env python3
"""The committed word files have the format the program reads, every word in
them changes what the translation table alone gives or keeps another word
from changing its characters, and the texts of word_examples.txt come out
right through a plain model of the program's parse (the division into the
most likely words by data/halvetcn.voc for the two Chinese files, the
longest match from the left for the others) and, given the program's path,
through the program with HALVWORDS=on.

Read straight from the files and Python's codecs, not through the generator.
Each file: '#' comment lines and empty lines, and lines of a source word, a
TAB and a target word; both of 2 to 16 characters of their codings and the
same number; no source word twice; no CR or 0x1A; the provenance gives the
file's sha256 and count."""

import bisect
import hashlib
import json
import os
import struct
import subprocess
import sys

import tablelib as tl
from halvetor_support.program import clean_environment, command

WORD_FILES = [name[:-4] + ".wrd" for name in tl.TABLES]
LONGEST = 16
# The files that the program reads with the division into likely words.
LIKELY = ("halvetgb.wrd", "halvetbg.wrd")
VOCABULARY = os.path.join(tl.DATA, "halvetcn.voc")
GRID = 94 * 94
NO_WORD = 0xFFFF

# Texts and what the tables and the words must give them, in Unicode, shared
# with the generator.
EXAMPLES = os.path.join(tl.REPO, "tools", "tablegen", "word_examples.txt")


def split_chars(coding, side):
    if len(side) % 2:
        return None
    chars = [tl.char_of(coding, side[i:i + 2]) for i in range(0, len(side), 2)]
    return None if None in chars else chars


def read_words(name):
    """({source bytes: target bytes}, failures) of a committed word file."""
    src, tgt = tl.codings_of(name)
    with open(os.path.join(tl.DATA, name), "rb") as f:
        blob = f.read()
    fails, out = [], {}
    if b"\r" in blob or b"\x1a" in blob:
        fails.append("%s: holds a CR or 0x1A" % name)
    if not blob.startswith(b"# " + name.encode()):
        fails.append("%s: the first line does not name the file and its maker" % name)
    for n, line in enumerate(blob.split(b"\n"), start=1):
        if not line or line.startswith(b"#"):
            continue
        where = "%s line %d" % (name, n)
        parts = line.split(b"\t")
        if len(parts) != 2:
            fails.append(where + ": not two words split by one TAB")
            continue
        a, b = split_chars(src, parts[0]), split_chars(tgt, parts[1])
        if a is None or b is None:
            fails.append(where + ": a side is not made of characters of its coding")
        elif len(a) != len(b) or not 2 <= len(a) <= LONGEST:
            fails.append(where + ": words of %d and %d characters" % (len(a), len(b)))
        elif parts[0] in out:
            fails.append(where + ": source word given twice")
        else:
            out[parts[0]] = parts[1]
    return out, fails


def by_table(table, word):
    out = b""
    for i in range(0, len(word), 2):
        t = table.get(word[i:i + 2])
        if t is None:
            return None
        out += t
    return out


def starting_with(words):
    """{first characters: [words that begin with them]}, for every proper
    prefix of every word."""
    out = {}
    for key in words:
        for n in range(2, len(key), 2):
            out.setdefault(key[:n], []).append(key)
    return out


def guards(words, prefixes, key):
    """Some other word starts inside this one and would give one of its
    characters another form: the word keeps the parse from taking them."""
    for k in range(2, len(key), 2):
        tail = key[k:]
        inside = [tail[:n] for n in range(4, len(tail) + 1, 2) if tail[:n] in words]
        for other in inside + prefixes.get(tail, []):
            m = min(len(other), len(tail))
            if words[other][:m] != words[key][k:k + m]:
                return True
    return False


class Vocabulary:
    """data/halvetcn.voc read as its header says: the root's child for each
    GB 2312 code, then the trie's nodes (first child, code, cost)."""

    def __init__(self, path=VOCABULARY):
        with open(path, "rb") as f:
            blob = f.read()
        nodes, _, self.unknown, self.entry, _ = struct.unpack_from("<IIHHI", blob, 8)
        self.root = struct.unpack_from("<%dI" % GRID, blob, 32)
        base = 32 + 4 * GRID
        self.first, self.code, self.cost = zip(*struct.iter_unpack(
            "<IHH", blob[base:base + 8 * (nodes + 1)]))

    def walk(self, node, code):
        """The child of `node` for `code` (the root for node None), or 0."""
        if node is None:
            return self.root[((code >> 8) - 0xA1) * 94 + (code & 0xFF) - 0xA1]
        lo, hi = self.first[node], self.first[node + 1]
        at = bisect.bisect_left(self.code, code, lo, hi)
        return at if at < hi and self.code[at] == code else 0

    def cost_of(self, codes):
        node = None
        for c in codes:
            node = self.walk(node, c)
            if not node:
                return None
        return None if self.cost[node] == NO_WORD else self.cost[node]


def codes(raw):
    return [raw[i] << 8 | raw[i + 1] for i in range(0, len(raw), 2)]


def likely(table, words, voc, text, keys=None):
    """The division of a run of double-byte characters into the words of
    least summed cost, written as the program writes it: a word that is an
    entry by its target, another by the entries inside it (longest from the
    left) and the table.  `keys` is the table into GB 2312 that gives a Big5
    character its vocabulary key."""
    n = len(text) // 2
    chars = [text[2 * i:2 * i + 2] for i in range(n)]
    key = [c if keys is None else keys.get(c) for c in chars]
    key = [None if k is None else k[0] << 8 | k[1] for k in key]
    best, back = [0] + [None] * n, [0] * (n + 1)
    for s in range(n):
        for e in range(s + 1, min(n, s + LONGEST) + 1):
            if None in key[s:e] and e > s + 1:
                break
            c = voc.cost_of(key[s:e]) if None not in key[s:e] else None
            span = text[2 * s:2 * e]
            if e - s > 1 and span in words:
                gb_side = span if keys is None else words[span]
                own = voc.cost_of(codes(gb_side))
                entry = voc.entry if own is None else min(own, voc.entry)
                c = entry if c is None else min(c, entry)
            if e == s + 1 and c is None:
                c = voc.unknown
            if c is not None and (best[e] is None or best[s] + c < best[e]):
                best[e], back[e] = best[s] + c, s
    cuts, k = [], n
    while k:
        cuts.append((back[k], k))
        k = back[k]
    out = b""
    for s, e in reversed(cuts):
        span = text[2 * s:2 * e]
        out += words[span] if span in words else greedy(table, words, span)
    return out


def holds_an_entry(words, key):
    """Another entry lies inside this word: where the division takes the
    word, its own entry keeps the form the table gives."""
    return any(key[i:j] in words for i in range(0, len(key), 2)
               for j in range(i + 4, len(key) + 1, 2) if j - i < len(key))


def greedy(table, words, text):
    """Greedy longest match over a text of double-byte characters only."""
    longest = max(len(k) for k in words) // 2
    out, i = b"", 0
    while i < len(text):
        for n in range(min(longest, (len(text) - i) // 2), 0, -1):
            piece = text[i:i + 2 * n]
            if n > 1 and piece in words:
                out += words[piece]
                break
            if n == 1:
                out += table.get(piece, b"??")
        i += 2 * n
    return out


def through_program(program, examples):
    """(failures, passed) of the examples converted by the program with
    HALVWORDS=on; None where the program has no word layer (it takes a
    wrong HALVWORDS value without a word)."""
    probe = subprocess.run(command(program, ["-version"]), capture_output=True, timeout=60,
                           env=clean_environment(HALVWORDS="no such value"))
    if probe.returncode == 0:
        return None
    fails, passed = [], 0
    for name, text, want in examples:
        src, tgt = tl.codings_of(name)
        source = b"".join(tl.code_of(src, ch) for ch in text)
        done = subprocess.run(command(program, [tl.WORD[src], "-", tl.WORD[tgt], "-"]),
                              input=source + b"\n", capture_output=True, timeout=60,
                              env=clean_environment(HALVWORDS="on"))
        got = done.stdout.replace(b"\r\n", b"\n")[:-1]
        if done.returncode != 0 or split_chars(tgt, got) != list(want):
            fails.append("%s through the program: %s gives %r (status %d), expected %s"
                         % (name, text, got, done.returncode, want))
        else:
            passed += 1
    return fails, passed


def main(argv):
    failures, passed = [], 0
    with open(os.path.join(tl.DATA, "provenance.json"), encoding="utf-8") as f:
        prov = json.load(f).get("words", {})
    loaded = {}
    for name in WORD_FILES:
        words, fails = read_words(name)
        table = tl.mapping(name[:-4] + ".cod")
        prefixes = starting_with(words)
        dead = [k for k, v in words.items()
                if by_table(table, k) == v and not guards(words, prefixes, k)
                and not (name in LIKELY and holds_an_entry(words, k))]
        if dead:
            src, _ = tl.codings_of(name)
            fails.append("%s: %d words that the table alone gives, such as %s"
                         % (name, len(dead), "".join(split_chars(src, dead[0]))))
        with open(os.path.join(tl.DATA, name), "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        entry = prov.get(name, {})
        if entry.get("sha256") != digest or entry.get("words") != len(words):
            fails.append("provenance.json: %s's sha256 or count does not match the file" % name)
        loaded[name] = (table, words)
        failures += fails
        passed += not fails
    examples = tl.read_list(EXAMPLES)
    voc = Vocabulary()
    for name, text, want in examples:
        src, tgt = tl.codings_of(name)
        table, words = loaded[name]
        source = b"".join(tl.code_of(src, ch) for ch in text)
        if name in LIKELY:
            keys = loaded["halvetbg.wrd"][0] if src == tl.BIG5 else None
            got = split_chars(tgt, likely(table, words, voc, source, keys)) or ["?"]
        else:
            got = split_chars(tgt, greedy(table, words, source)) or ["?"]
        if "".join(got) != want:
            failures.append("%s: %s gives %s, expected %s" % (name, text, "".join(got), want))
        else:
            passed += 1
    if len(argv) > 1:
        program = through_program(argv[1], examples)
        if program is None:
            print("the program has no word layer: its examples are not converted through it")
        else:
            failures += program[0]
            passed += program[1]
    renew = ["python3 tools/maketables.py, then python3 tools/maketables.py --check"
             ] if failures else []
    return tl.finish("words", failures, passed, renew)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
