"""The vocabulary that the conversion by words divides a run of Chinese
characters with: jieba's words that GB 2312 can write, each with how often it
is written, in the compact form that the program carries in itself.

The extract (tools/extracts/jieba-vocabulary.txt) holds one word a line (in
UTF-8), a blank and its count in jieba's list;
`refresh` makes it from the installed python3-jieba.  `build` turns it into
data/halvetcn.voc, which tools/maketables.py writes beside the word files
(and --check compares) and CMake compiles into the program and the library.

The compact form, every number little-endian:

    offset  size
    0       8      "HALVVOC" and the format's number, 1
    8       4      nodes: the trie's nodes, the root (node 0) included
    12      4      bigram_bits: the pair filter holds 1 << bigram_bits bits
    16      2      unknown_cost: the cost of a character that is no word
    18      2      entry_cost: the cost of a word of the word file that is
                   no word of the vocabulary (one that is takes the lesser)
    20      4      words: the number of words
    24      8      reserved, 0
    32      4 * 8836   the root's child for each GB 2312 code, by its place in
                   the grid ((lead - 0xA1) * 94 + trail - 0xA1), or 0 for none
    ...     8 * (nodes + 1)  the nodes in breadth-first order, and one more
                   that closes the last node's children: for each, the index
                   of its first child (the children of node i are the nodes
                   from first_child[i] to first_child[i + 1] - 1, in the
                   order of their codes), its code (lead byte high) and the
                   cost of the word it ends, 0xFFFF where it ends none
    ...     (1 << bigram_bits) / 8   the pair filter: bit h (bit h % 8 of
                   byte h / 8) is set for the top bigram_bits bits h of
                   ((first << 16 | second) * 0x9E3779B97F4A7C15) mod 2 ** 64
                   for every two characters that stand side by side in a word

A word's cost is round(256 * log2(total / count)), total the sum of the counts
of jieba's whole list (as jieba weighs its routes), at least 1; a character
that is no word of the list costs what a count of 1 costs.  The division of a
run into words is the one of least summed cost.  A word of the word file
costs what ENTRY_COUNT costs, or its own cost where that is less.
"""

import bisect
import hashlib
import math
import os
import struct

from .codings import EXTRACTS, TableError

EXTRACT = "jieba-vocabulary.txt"
COMPACT = "halvetcn.voc"
MAGIC = b"HALVVOC\x01"
LONGEST = 16
GRID = 94 * 94
NO_WORD = 0xFFFF
BIGRAM_BITS = 21
COST_SCALE = 256
# The count a word of the word file weighs as where the vocabulary lacks it
# (or has it rarer).  Measured with the word files of OpenCC 1.4.2 at 1, 3,
# 10, 30, 100, 300 and 1000 (python3 tools/measure_words.py --entry-count
# ...): the held-out half of the human translations gives 19 characters of
# 10,324 unlike in GB 2312 to Big5 at every weight (0 in Big5 to GB 2312);
# the reader's sentences where a word starts inside another come out right
# 98 of 102 from 1 to 30, then 92 at 100, 86 at 300, 75 at 1000 (Big5 to
# GB 2312: 24 of 25 throughout); the entries that the vocabulary lacks are
# taken whole when they stand alone in 85% of them at 1, 96% at 10, 98% at
# 30 (4,635 of 4,722) and 99.5% at 100; 回卷 and 周数 need 3, 借由 10.  30
# is the heaviest weight before the misfires come back.
ENTRY_COUNT = 30
HASH = 0x9E3779B97F4A7C15


def gb_codes(word):
    """The GB 2312 codes of the word's characters, or None where a character
    is no double-byte character of GB 2312."""
    try:
        raw = word.encode("gb2312")
    except UnicodeEncodeError:
        return None
    if len(raw) != 2 * len(word):
        return None
    codes = [raw[i] << 8 | raw[i + 1] for i in range(0, len(raw), 2)]
    if any(c >> 8 < 0xA1 or c & 0xFF < 0xA1 for c in codes):
        return None
    return tuple(codes)


def refresh(dict_path, header, extracts=EXTRACTS):
    """Writes the extract from jieba's dict.txt; `header` is the provenance
    lines (without '# ') put first."""
    total = 0
    words = {}
    with open(dict_path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) < 2:
                continue
            count = int(fields[1])
            total += count
            codes = gb_codes(fields[0])
            if codes is None or not 1 <= len(codes) <= LONGEST or count < 1:
                continue
            words[codes] = words.get(codes, 0) + count
    path = os.path.join(extracts, EXTRACT)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        for line in header:
            out.write("# %s\n" % line)
        out.write("# total: %d\n" % total)
        for codes in sorted(words):
            word = bytes(b for c in codes for b in (c >> 8, c & 0xFF)).decode("gb2312")
            out.write("%s %d\n" % (word, words[codes]))
    return path


def read_extract(path):
    """(total, {codes: count}) from the extract."""
    total = None
    words = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("# total: "):
                total = int(line[9:])
                continue
            if line.startswith("#"):
                continue
            word, count = line.split()
            codes = gb_codes(word)
            if codes is None or not 1 <= len(codes) <= LONGEST:
                raise TableError("%s:%d: a word of 1 to %d characters of GB 2312"
                                 % (EXTRACT, number, LONGEST))
            words[codes] = int(count)
    if total is None:
        raise TableError("%s: no total" % EXTRACT)
    return total, words


def cost(total, count):
    return max(1, min(NO_WORD - 1, round(COST_SCALE * math.log2(total / count))))


def costs(total, words):
    """The cost of each word, and that of a character that is no word."""
    return {w: cost(total, n) for w, n in words.items()}, cost(total, 1)


def grid_place(code):
    return ((code >> 8) - 0xA1) * 94 + (code & 0xFF) - 0xA1


def bigram_bit(first, second, bits=BIGRAM_BITS):
    return (((first << 16 | second) * HASH) & 0xFFFFFFFFFFFFFFFF) >> (64 - bits)


def build(total, words):
    """The compact form's bytes."""
    word_costs, unknown = costs(total, words)
    # The trie, level by level: each node a (prefix) of some word.
    prefixes = set()
    for w in word_costs:
        for n in range(1, len(w) + 1):
            prefixes.add(w[:n])
    order = [()] + sorted(prefixes, key=lambda p: (len(p), p))
    index = {p: i for i, p in enumerate(order)}
    # In breadth-first order sorted by (length, codes), the children of each
    # node stand together and in the order of their last code; a node
    # without children points where the next node's children begin.
    child_start = {}
    for i, p in enumerate(order[1:], 1):
        child_start.setdefault(p[:-1], i)
    first_child = [0] * (len(order) + 1)
    first_child[len(order)] = len(order)
    for i in range(len(order) - 1, -1, -1):
        first_child[i] = child_start.get(order[i], first_child[i + 1])
    root = [0] * GRID
    for p in order[1:]:
        if len(p) == 1:
            root[grid_place(p[0])] = index[p]
    out = bytearray(MAGIC)
    out += struct.pack("<IIHHI8x", len(order), BIGRAM_BITS, unknown,
                       cost(total, ENTRY_COUNT), len(word_costs))
    out += struct.pack("<%dI" % GRID, *root)
    for i, p in enumerate(order):
        out += struct.pack("<IHH", first_child[i], p[-1] if p else 0, word_costs.get(p, NO_WORD))
    out += struct.pack("<IHH", len(order), 0, NO_WORD)
    bits = bytearray((1 << BIGRAM_BITS) // 8)
    for w in word_costs:
        for a, b in zip(w, w[1:]):
            h = bigram_bit(a, b)
            bits[h >> 3] |= 1 << (h & 7)
    out += bits
    check_form(bytes(out), total, words)
    return bytes(out)


def check_form(blob, total, words):
    """Reads the compact form back and stops where a word is not found with
    its cost, or where the trie's links break their rules."""
    nodes, bits, unknown, entry, count = struct.unpack_from("<IIHHI", blob, 8)
    want = 32 + 4 * GRID + 8 * (nodes + 1) + (1 << bits) // 8
    if blob[:8] != MAGIC or len(blob) != want or count != len(words):
        raise TableError("%s: %d bytes, expected %d" % (COMPACT, len(blob), want))
    if unknown != cost(total, 1) or entry != cost(total, ENTRY_COUNT):
        raise TableError("%s: the costs of the header are not the rule's" % COMPACT)
    base = 32 + 4 * GRID
    root = struct.unpack_from("<%dI" % GRID, blob, 32)
    first, code, word_cost = zip(*struct.iter_unpack("<IHH", blob[base:base + 8 * (nodes + 1)]))
    if any(first[i] > first[i + 1] for i in range(nodes)) or first[nodes] != nodes:
        raise TableError("%s: children out of order" % COMPACT)
    if any(first[i] <= i < first[i + 1] for i in range(nodes)):
        raise TableError("%s: a node is its own child" % COMPACT)
    if any(code[i] >= code[i + 1] for n in range(nodes)
           for i in range(first[n], first[n + 1] - 1)):
        raise TableError("%s: children out of the order of their codes" % COMPACT)
    pairs = blob[want - (1 << bits) // 8:]
    word_costs, _ = costs(total, words)
    for w, c in word_costs.items():
        node = root[grid_place(w[0])]
        for ch in w[1:]:
            lo, hi = first[node], first[node + 1]
            at = bisect.bisect_left(code, ch, lo, hi)
            if node == 0 or at == hi or code[at] != ch:
                raise TableError("%s: word %r not found" % (COMPACT, w))
            node = at
        if node == 0 or code[node] != w[-1] or word_cost[node] != c:
            raise TableError("%s: word %r has the wrong cost" % (COMPACT, w))
        for a, b in zip(w, w[1:]):
            h = bigram_bit(a, b, bits)
            if not pairs[h >> 3] >> (h & 7) & 1:
                raise TableError("%s: the pair filter lacks a pair of %r" % (COMPACT, w))
    if sum(1 for c in word_cost if c != NO_WORD) != len(word_costs):
        raise TableError("%s: a node ends a word that the vocabulary lacks" % COMPACT)


def make(extracts=EXTRACTS):
    """The compact form's bytes and its figures for the provenance."""
    total, words = read_extract(os.path.join(extracts, EXTRACT))
    blob = build(total, words)
    return blob, {"file": COMPACT, "extract": "tools/extracts/" + EXTRACT,
                  "words": len(words), "total": total, "bytes": len(blob),
                  "unknown_cost": cost(total, 1), "entry_cost": cost(total, ENTRY_COUNT),
                  "sha256": hashlib.sha256(blob).hexdigest()}
