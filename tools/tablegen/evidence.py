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
HAND_CHOICES overrule the counts, each with its reason.  The counts and the
choices are written with the tables as data/choices.txt, so that a reader can
check a choice and a regeneration shows what moved.

A GB 2312 character's order serves both of its tables (into Big5, and into
JIS EUC through the traditional forms); a JIS EUC character's order both of
its tables; a Big5 character's order the table into GB 2312 only (into JIS
EUC a Big5 character takes its Japanese form or itself, and a simplified
form only where that stands for one character).
"""

from .codings import BIG5, GB, JIS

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
    (GB, "弦"): ("弦", "弦 is Taiwan's standard form (正弦, 弦樂, 弦外之音); 絃 is its "
                       "variant, and leads only by OpenCC's phrases (琴絃, 管絃樂, 和絃), "
                       "which Taiwan writes with 弦"),
    (GB, "岳"): ("岳", "嶽 leads by names that OpenCC's first candidate converts "
                       "wrongly (岳不群, 岳夫人, 杨文岳); the surname 岳 (岳飞) and 岳父, "
                       "岳母 are 岳, and Taiwan writes 山岳 too; 嶽 is the high mountain "
                       "(五嶽, 南嶽)"),
    (GB, "喂"): ("喂", "the interjection 喂 (喂，你好) stands alone, which the word list "
                       "does not count; 餵 'to feed' leads only by 喂养, 喂奶, 喂食"),
    (GB, "袅"): ("裊", "裊 is Taiwan's standard form (裊裊, 裊娜); 嫋 is its variant, "
                       "given by OpenCC's phrases"),
    (GB, "托"): ("托", "託 leads by 委托, 寄托, 信托, which Taiwan also writes with the "
                       "accepted variant 托; 托 'hold up' stands alone (托着), and 託 "
                       "would be wrong in 摩托车, 托盘, 衬托 and the transliterations"),
    (BIG5, "覆"): ("覆", "GB 2312 has 覆 (覆盖, 颠覆, 覆灭); 复 leads only by 反覆, 答覆 and "
                         "批覆, weighed by the simplified words' mainland use, and 复盖 is "
                         "wrong where 答覆 is only old-fashioned"),
}


# Choices for the table into JIS EUC alone, made against the order that the
# Chinese counts give (which the table into Big5 keeps): (coding, character)
# -> (choice, reason).
JAPANESE_HAND_CHOICES = {
    (GB, "干"): ("干", "Japanese 干 is 若干, 干渉 and 干す 'to dry' (干物, 干潮), the "
                       "senses of 干 and of most of 乾; 幹 leads by Chinese words that "
                       "Japanese does not write (干活, 干什么)"),
}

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

    def order(self, target=None):
        """(candidates in the order to try for a table into `target`, note)."""
        hand = HAND_CHOICES.get((self.coding, self.ch))
        if target == JIS and (self.coding, self.ch) in JAPANESE_HAND_CHOICES:
            hand = JAPANESE_HAND_CHOICES[(self.coding, self.ch)]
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
        japanese = JAPANESE_HAND_CHOICES.get((self.coding, self.ch))
        if japanese is not None:
            note = "%s; into JIS EUC %s, hand: %s" % (note or "-", japanese[0], japanese[1])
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
