"""Reading the sources: the committed extracts in tools/extracts/ (the codecs'
readings of every code, OpenCC's character dictionaries, the Unihan fields)
into the inputs that the mapping policy works on."""

import copy
import os

from .codings import BIG5, EXTRACTS, GB, JIS, OPENCC_DICTS, WORD_FREQUENCIES, \
    WORD_OPENCC_DICTS, WORD_OPENCC_EXTRACT, TableError, list_lines
from .evidence import Evidence


def read_extract(path):
    """Header lines '# key: value' and the data lines of an extract."""
    header, lines = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                if ": " in line:
                    k, v = line[1:].strip().split(": ", 1)
                    header.setdefault(k, v)
            elif line:
                lines.append(line)
    return header, lines


def parse_u(text):
    if not text.startswith("U+"):
        raise TableError("bad code point %r" % text)
    return chr(int(text[2:], 16))


class Coding:
    """The characters of one coding: for each code its readings, in order of
    preference (the coding's own codec first), and the reverse index."""

    def __init__(self, name, readings, roundtrip):
        self.name = name
        self.readings = readings      # code -> [char, ...]
        self.roundtrip = roundtrip    # (code, codec index) pairs whose codec encodes back
        self.reverse = {}
        # A character maps to the code whose reading it is under the earliest codec;
        # among several such codes, the one that codec's encoder gives back;
        # then the first in code order.
        best = {}
        for code in sorted(readings):
            for i, ch in enumerate(readings[code]):
                key = (i, 0 if (code, i) in roundtrip else 1, code)
                if ch not in best or key < best[ch]:
                    best[ch] = key
        self.reverse = {ch: key[2] for ch, key in best.items()}

    def primary(self, code):
        return self.readings[code][0]


def is_cyrillic_capital(ch):
    return ch == "\u0401" or "\u0410" <= ch <= "\u042f"


def charset_rule(coding, code, per_codec):
    """Which positions are characters of the coding, and which readings count.

    GB 2312: the codes that the gb2312 codec reads (gbk's extra codes in the
    94 x 94 grid, such as the small roman numerals, are GBK, not GB 2312).
    Big5: the codes that the big5 codec reads (it includes the ETEN kana and
    symbol rows C6A1..C7FC), and the ETEN codes F9D6..F9FE as cp950 reads them.
    JIS EUC: the two-byte codes that euc_jp reads, JIS X 0208 only (cp932's NEC
    and IBM rows are not JIS X 0208).

    Big5's Cyrillic capitals are left out: the ETEN row as the big5 and cp950
    codecs read it holds 23 of the 33 (А Б В Г Н О П Р С Т have no code),
    and a Russian text whose capitals come through only in part is worse than
    one whose capitals are all marked missing.  The small letters are all
    there and stay.
    """
    own, vendor = per_codec
    if coding == BIG5 and own is not None and is_cyrillic_capital(own):
        return False
    if own is not None:
        return True
    return coding == BIG5 and 0xF9D6 <= code <= 0xF9FE and vendor is not None


def load_coding(coding, extracts=EXTRACTS):
    _, lines = read_extract(os.path.join(extracts, "codes-%s.txt" % coding))
    readings, roundtrip = {}, set()
    for line in lines:
        fields = line.split("\t")
        if len(fields) != 3:
            raise TableError("codes-%s.txt: bad line %r" % (coding, line))
        code = int(fields[0], 16)
        per_codec = []
        for i, f in enumerate(fields[1:]):
            if f == "-":
                per_codec.append(None)
                continue
            if f.endswith("="):
                roundtrip.add((code, i))
                f = f[:-1]
            per_codec.append(parse_u(f))
        if not charset_rule(coding, code, per_codec):
            continue
        chars = []
        for ch in per_codec:
            if ch is not None and ch not in chars:
                chars.append(ch)
        readings[code] = chars
    return Coding(coding, readings, roundtrip)


def load_opencc(extracts=EXTRACTS, words=False):
    """{stem: {key: [candidate, ...]}} of OpenCC's dictionaries: those that
    the tables read, or (words) those that the word files read."""
    dicts = {}
    for stem in OPENCC_DICTS:
        name = ("opencc-%s.txt" % stem if not words or WORD_OPENCC_DICTS[stem] is None
                else WORD_OPENCC_EXTRACT % stem)
        _, lines = read_extract(os.path.join(extracts, name))
        d = {}
        for line in lines:
            key, _, values = line.partition("\t")
            if not values:
                raise TableError("%s: bad line %r" % (name, line))
            d[key] = values.split(" ")
        dicts[stem] = d
    return dicts


class Unihan:
    """The Unihan fields used: the codes Unihan gives for each coding, and the
    variant links, each with the sources that attest it."""

    def __init__(self, lines):
        self.codes = {GB: {}, BIG5: {}, JIS: {}}
        self.links = {}   # field -> {char: [(char, set of sources), ...]}
        self.frequency = {}   # char -> kFrequency class, 1 (most common) .. 5
        for line in lines:
            cp, field, value = line.split("\t")
            ch = parse_u(cp)
            if field == "kFrequency":
                self.frequency[ch] = int(value)
            elif field in ("kGB0", "kJis0"):
                row, col = int(value[:2]), int(value[2:])
                code = ((row + 0xA0) << 8) | (col + 0xA0)
                self.codes[GB if field == "kGB0" else JIS][code] = ch
            elif field == "kBigFive":
                self.codes[BIG5][int(value, 16)] = ch
            else:
                out = self.links.setdefault(field, {}).setdefault(ch, [])
                for item in value.split(" "):
                    target, _, src = item.partition("<")
                    sources = {s.split(":")[0] for s in src.split(",") if s}
                    out.append((parse_u(target), sources))

    def plain(self, field, ch):
        return [t for t, _ in self.links.get(field, {}).get(ch, [])]

    def attested(self, field, ch, min_sources):
        return [t for t, s in self.links.get(field, {}).get(ch, []) if len(s) >= min_sources]


def load_unihan(extracts=EXTRACTS):
    lines = []
    for stem in ("dictionarylikedata", "othermappings", "variants"):
        lines += read_extract(os.path.join(extracts, "unihan-%s.txt" % stem))[1]
    return Unihan(lines)


def load_words(extracts=EXTRACTS):
    """{word: frequency} of the committed word list."""
    _, lines = read_extract(os.path.join(extracts, WORD_FREQUENCIES))
    words = {}
    for line in lines:
        word, _, freq = line.partition("\t")
        if not freq.isdigit():
            raise TableError("%s: bad line %r" % (WORD_FREQUENCIES, line))
        words[word] = words.get(word, 0) + int(freq)
    return words


def segments(word, keys, longest):
    """The word cut as OpenCC cuts text: at each place the longest phrase
    of `keys` that starts there, else one character."""
    i = 0
    while i < len(word):
        for n in range(min(longest, len(word) - i), 0, -1):
            piece = word[i:i + n]
            if n == 1 or piece in keys:
                yield piece
                i += n
                break


def convert(word, phrases, chars, longest):
    """The word converted as OpenCC converts it: each segment that is a phrase
    by the phrase's first form, each other character by the character
    dictionary's first candidate; None where a phrase changes the length."""
    out = []
    for piece in segments(word, phrases, longest):
        if len(piece) > 1:
            form = phrases[piece][0]
            if len(form) != len(piece):
                return None
            out.append(form)
        else:
            out.append(chars.get(piece, [piece])[0])
    return "".join(out)


HAND_CHOICES_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hand_choices.txt")
# The target word of a hand choice for one table alone.
CHOICE_TARGETS = {"-": None, BIG5: BIG5, GB: GB, JIS: JIS}


def load_hand_choices(path=HAND_CHOICES_FILE):
    """{(coding, character): {None or target coding: (choice, reason)}}."""
    out = {}
    for coding, ch, choice, target, reason in list_lines(
            path, ("coding", "character", "choice", "table", "reason"),
            lambda f: f[0] in (GB, BIG5, JIS) and f[3] in CHOICE_TARGETS and f[4]):
        out.setdefault((coding, ch), {})[CHOICE_TARGETS[target]] = (choice, reason)
    return out


def collect(inp, words):
    """{(coding, character): Evidence} for each character of a coding that has
    several candidates."""
    cc = inp.cc
    st, ts, shin = cc["STCharacters"], cc["TSCharacters"], cc["JPShinjitaiCharacters"]
    out = {}
    for coding, chars, weighed in ((GB, st, True), (BIG5, ts, True), (JIS, shin, False)):
        have = inp.codings[coding].reverse
        for ch, cands in sorted(chars.items()):
            if len(ch) == 1 and len(cands) > 1 and ch in have:
                freq = {c: inp.unihan.frequency[c] for c in cands if c in inp.unihan.frequency}
                out[(coding, ch)] = Evidence(coding, ch, list(cands), weighed, freq,
                                             inp.hand_choices.get((coding, ch)))

    def count(coding, source, target, weight):
        for a, b in zip(source, target):
            ev = out.get((coding, a))
            if ev is not None:
                ev.add(b, weight)

    # Every word of the list, and every word of the phrase dictionary, as
    # OpenCC converts it to traditional forms: the phrase dictionary gives
    # the words whose forms differ from the character dictionary's first
    # candidates, the others keep those.  Read both ways: simplified ->
    # traditional for GB 2312, traditional -> simplified for Big5.
    phrases = cc["STPhrases"]
    longest = max((len(k) for k in phrases), default=1)
    converted = {}
    for word in sorted(set(words) | set(phrases)):
        if len(word) < 2:
            continue
        trad = convert(word, phrases, st, longest)
        if trad is None:
            continue
        converted[word] = trad
        count(GB, word, trad, words.get(word, 0))
        count(BIG5, trad, word, words.get(word, 0))
    # The traditional words that come out of no simplified word so, with the
    # simplified forms that TSPhrases gives them (乾隆 stays 乾隆).
    for trad in sorted(cc["TSPhrases"]):
        simp = cc["TSPhrases"][trad][0]
        if len(simp) == len(trad) and converted.get(simp) != trad:
            count(BIG5, trad, simp, words.get(simp, 0))

    for new in sorted(cc["JPShinjitaiPhrases"]):
        old = cc["JPShinjitaiPhrases"][new][0]
        if len(old) == len(new):
            count(JIS, new, old, 1)
    return out


class Inputs:
    def __init__(self, codings, opencc, unihan, words=None, hand_choices=None, word_opencc=None):
        self.codings = codings
        self.hand_choices = load_hand_choices() if hand_choices is None else hand_choices
        self.cc = opencc
        self.word_cc = opencc if word_opencc is None else word_opencc
        self.unihan = unihan
        # Traditional form -> Japanese new form, the reverse of
        # JPShinjitaiCharacters (辦 辯 瓣 辨 -> 弁, 藝 -> 芸, 兩 -> 両).
        self.shinjitai_rev = {}
        for new, olds in sorted(opencc["JPShinjitaiCharacters"].items()):
            for old in olds:
                if old != new:
                    self.shinjitai_rev.setdefault(old, []).append(new)
        self._add_unihan_readings()
        # The evidence of use for each character with several candidates.
        self.evidence = collect(self, words or {})

    def for_words(self):
        """The same inputs with the OpenCC dictionaries that the word files
        read in place of the tables'."""
        view = copy.copy(self)
        view.cc = self.word_cc
        return view

    def ordered(self, coding, ch, candidates, target=None):
        """A dictionary's candidates for ch, in the order the evidence gives
        for a table into `target`."""
        ev = self.evidence.get((coding, ch))
        return ev.order(target)[0] if ev is not None else candidates

    def _add_unihan_readings(self):
        """Unihan's own code of an ideograph is one more reading of that code,
        after the codecs' readings (it adds nothing where the two agree)."""
        for coding, table in self.unihan.codes.items():
            c = self.codings.get(coding)
            if c is None:
                continue
            changed = False
            for code, ch in table.items():
                if code in c.readings and ch not in c.readings[code]:
                    c.readings[code].append(ch)
                    changed = True
            if changed:
                self.codings[coding] = Coding(coding, c.readings, c.roundtrip)


def load_inputs(extracts=EXTRACTS):
    codings = {c: load_coding(c, extracts) for c in (GB, BIG5, JIS)}
    return Inputs(codings, load_opencc(extracts), load_unihan(extracts), load_words(extracts),
                  word_opencc=load_opencc(extracts, words=True))
