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
each.

The candidates are taken in order of weight, then of the number of words, then
in the dictionary's order; the dictionary's first candidate stands against a
lead of no more than MARGIN.  Where the phrase lists hold fewer than MIN_WORDS
words for a character, the evidence is too thin and the dictionary's order
stands.  HAND_CHOICES overrule the counts, each with its reason.  The counts
and the choices are written with the tables as data/choices.txt, so that a
reader can check a choice and a regeneration shows what moved.
"""

from .codings import BIG5, GB, JIS

# The extract of the word list whose frequencies weigh the words.
WORDS = "jieba-words.txt"

# Fewer words than this for a character: the dictionary's order stands.
MIN_WORDS = 3
# A runner-up with at least this share of the leader's weight is close.
CLOSE = 0.5
# The dictionary's first candidate stands unless another outweighs it by more
# than this factor: the counts are a sample, and a near tie is no evidence
# against the curated order (迹: 蹟 6382, 跡 6241; Big5 畫: 划 20207 by one
# word, 計畫, against 画 19570).
MARGIN = 1.1

# Choices made against the counts: (coding, character) -> (choice, reason).
# The word list holds words of two or more characters only, so a character
# that mostly stands alone in one sense is under-counted in that sense.
HAND_CHOICES = {
    (GB, "凄"): ("淒", "淒 is the standard form in Taiwan (淒涼, 淒慘, 淒厲); the "
                       "phrase list gives 悽 to many rarer words but 淒 to the most "
                       "common one, 凄凉"),
    (GB, "咸"): ("鹹", "咸 leads by place and era names (咸宁, 咸阳, 咸丰); 咸 alone, "
                       "'salty' (太咸了), and in the words of food (咸菜, 咸蛋) is 鹹"),
    (GB, "借"): ("借", "借 'borrow, lend' mostly stands alone (借书, 借给他), which the "
                       "word list does not count; 藉 leads only by 借口 and 凭借"),
    (GB, "尽"): ("盡", "尽 alone (尽了, 说尽, 尽是) and in most words is 盡; 儘 leads "
                       "only by two words, 尽管 and 尽量"),
    (GB, "欲"): ("欲", "欲 alone, 'wish to, about to' (欲言又止, 摇摇欲坠), is 欲; "
                       "慾 leads only by the nouns 欲望 and 食欲"),
    (GB, "布"): ("布", "佈 leads by 宣布, 公布 and 分布, which Taiwan also writes with "
                       "布; 布 'cloth' written 佈 would be wrong, 宣布 is not"),
}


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


class Evidence:
    """The counts for one source character and the order they give."""

    def __init__(self, coding, ch, candidates, weighed, frequency):
        self.coding, self.ch = coding, ch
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

    def order(self):
        """(candidates in the order to try, note)."""
        hand = HAND_CHOICES.get((self.coding, self.ch))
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
        cols = [self.coding, self.ch, order[0], note or "-"]
        for c in self.candidates:
            cols.append("%s %d %s f%s" % (c, self.words[c],
                                         self.weight[c] if self.weighed else "-",
                                         self.frequency.get(c, "-")))
        return "\t".join(cols)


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
                out[(coding, ch)] = Evidence(coding, ch, list(cands), weighed, freq)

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


HEADER = """\
# Characters with several candidate forms, and the one taken.
# Columns: source coding, character, the candidate taken (the first that the
# target coding has is used, in the order below), a note, then each candidate
# in the dictionary's order with the number of words in which it stands for
# the character and their weight (the words' summed frequency; '-' where no
# frequencies are had), and Unihan's kFrequency class of the candidate in
# Chinese text (f1 the most common .. f5; f- none).  Notes: 'close' where the runner-up has at least half
# the leader's weight ('the dictionary's first stands' where the leader has
# no more than a tenth more than it); 'few words' where the dictionary's order stands; 'hand'
# for a choice made against the counts, with its reason.  Written by
# python3 tools/maketables.py with the tables; review what moved before
# committing it.
"""


def render(evs):
    """The text of data/choices.txt for the evidence that collect gives."""
    rank = {GB: 0, BIG5: 1, JIS: 2}
    keys = sorted(evs, key=lambda k: (rank[k[0]], k[1]))
    return HEADER + "".join(evs[k].line() + "\n" for k in keys)
