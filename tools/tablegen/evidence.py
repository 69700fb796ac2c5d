"""Evidence of use for the characters that have several candidate forms.

A simplified character can stand for several traditional ones (钟 is 鐘
'bell, clock' and 鍾 'cup; a surname'), a traditional one for several
simplified ones (瞭 is 了 in 瞭解 and 瞭 in 瞭望), a Japanese new form for
several old ones (弁 is 辯, 辨, 瓣 and 辦).  OpenCC's character dictionaries
list the candidates in no order of use, so the candidate taken is chosen here
by how often each one stands for the character in real words:

  GB 2312   OpenCC's STPhrases, simplified word -> traditional word;
  Big5      the same words read the other way, and TSPhrases' words;
  JIS EUC   JPShinjitaiPhrases, Japanese new form -> old form.

The words are those of a Chinese segmenter's word list (jieba's dict.txt),
each weighed by its frequency there, and those of STPhrases: each converted
as OpenCC converts text (longest phrase first, each other character by the
character dictionary's first candidate), so that a word that the phrase
dictionary does not list counts for the candidate that OpenCC itself gives it
(时钟 -> 時鐘 and 钟情 -> 鍾情 are listed; the words it does not list take
鍾).  There is no such list for Japanese here, so JIS EUC's words count one
each.  tablegen/sources.py reads the words and converts them (collect); this
module counts them and orders the candidates.

The candidates are tried in order of weight, then of the number of words, then
in the dictionary's order; the dictionary's first candidate stands against a
lead of no more than MARGIN.  Where fewer than MIN_WORDS words, of the word
list and the phrase lists together, hold the character in any of its
candidates, the evidence is too thin and the dictionary's order stands.
The hand choices of tablegen/hand_choices.txt overrule the counts, each with
its reason.  The counts and the choices are written with the tables as data/choices.txt, so that a reader can
check a choice and a regeneration shows what moved.

A GB 2312 character's order serves both of its tables (into Big5, and into
JIS EUC through the traditional forms); a JIS EUC character's order both of
its tables; a Big5 character's order the table into GB 2312 only (into JIS
EUC a Big5 character takes its Japanese form or itself, and a simplified
form only where that stands for one character).
"""

from .codings import BIG5, CODING_NAMES, GB, JIS

# Fewer words than this hold the character (in any candidate): the
# dictionary's order stands.
MIN_WORDS = 3
# A runner-up with at least this share of the leader's weight is close.
CLOSE = 0.5
# The dictionary's first candidate stands unless another outweighs it by more
# than this factor: the counts are a sample, and a near tie is no evidence
# against the curated order (迹: 蹟 6382, 跡 6241; Big5 畫: 划 20207 by one
# word, 計畫, against 画 19570).
MARGIN = 1.1

class Evidence:
    """The counts for one source character and the order they give."""

    def __init__(self, coding, ch, candidates, weighed, frequency, hand=None):
        self.coding, self.ch = coding, ch
        # The hand choices of the character (tablegen/hand_choices.txt):
        # {None or a target coding: (choice, reason)}.
        self.hand = hand or {}
        self.frequency = frequency            # Unihan kFrequency of each candidate
        self.candidates = candidates          # in the dictionary's order
        self.words = {c: 0 for c in candidates}
        self.weight = {c: 0 for c in candidates}
        self.weighed = weighed                # False: no word frequencies

    def add(self, cand, weight):
        if cand in self.words:
            self.words[cand] += 1
            self.weight[cand] += weight

    def _key(self, c):
        return (-self.weight[c], -self.words[c], self.candidates.index(c))

    def order(self, target=None):
        """(candidates in the order to try for a table into `target`, note)."""
        hand = self.hand.get(target, self.hand.get(None))
        by_counts = sorted(self.candidates, key=self._key)
        if hand is not None:
            choice, reason = hand
            rest = [c for c in by_counts if c != choice]
            note = "hand: %s" % reason
            return [choice] + rest, note
        if sum(self.words.values()) < MIN_WORDS:
            return list(self.candidates), "few words: the dictionary's order"
        measure = self.weight if self.weighed else self.words
        first, second = measure[by_counts[0]], measure[by_counts[1]]
        note = "close" if second > 0 and second >= CLOSE * first else ""
        default = self.candidates[0]
        if by_counts[0] != default and measure[by_counts[0]] <= MARGIN * measure[default]:
            by_counts.remove(default)
            by_counts.insert(0, default)
            note = "close: the dictionary's first stands"
        return by_counts, note

    def line(self):
        order, note = self.order()
        for target in sorted(t for t in self.hand if t is not None):
            choice, reason = self.hand[target]
            note = "%s; into %s %s, hand: %s" % (note or "-", CODING_NAMES[target], choice, reason)
        cols = [self.coding, self.ch, order[0], note or "-"]
        for c in self.candidates:
            cols.append("%s %d %s f%s" % (c, self.words[c],
                                         self.weight[c] if self.weighed else "-",
                                         self.frequency.get(c, "-")))
        return "\t".join(cols)


HEADER = """\
# Characters with several candidate forms, the order in which the candidates
# are tried, and the counts that give it.  Columns: source coding; character;
# the first candidate of the order tried; a note; then each candidate in the
# dictionary's order, with the number of words in which it stands for the
# character, their weight (the words' summed frequency in the word list; '-'
# where no frequencies are had) and Unihan's kFrequency class of the
# candidate in Chinese text (f1 the most common .. f5; f- none).
# The order tried: by weight, then by number of words, then the dictionary's
# order; each table takes the first candidate that its target coding holds,
# in the target's own form (Taiwan or Japanese), so a target that lacks the
# first takes the next.  A gb line decides two tables, halvetgb.cod and
# halvetgj.cod; a jis line two, halvetjg.cod and halvetjb.cod; a big5 line
# one, halvetbg.cod.
# Notes: 'close' where the runner-up has at least half the leader's weight;
# 'close: the dictionary's first stands' where the leader has no more than a
# tenth more weight than the dictionary's first candidate, which is then
# tried first; 'few words' where fewer than %d words of the word list and the
# phrase lists together hold the character, and the dictionary's order
# stands; 'hand' for a choice made against the counts, with its reason.
# Written by python3 tools/maketables.py with the tables; review what moved
# before committing it.
""" % MIN_WORDS


def render(evs):
    """The text of data/choices.txt for the evidence that collect gives."""
    rank = {GB: 0, BIG5: 1, JIS: 2}
    keys = sorted(evs, key=lambda k: (rank[k[0]], k[1]))
    return HEADER + "".join(evs[k].line() + "\n" for k in keys)
