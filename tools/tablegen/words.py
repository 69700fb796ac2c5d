"""The six word files: the words whose target no table of one entry per
character gives (复 is 複 in 复制 but 復 in 恢复), made from the phrase
dictionaries and checked against the translation tables just built.

A word file has one word a line: the source word's bytes, a TAB, the target
word's bytes, each in its own coding, both words of 2 to 16 double-byte
characters and the same number of them.  Lines beginning with '#' are
comments.  In the two Chinese directions the converter divides each run of
double-byte characters into the most likely words by the vocabulary
(parse.py), each entry among them; into and out of JIS EUC it writes, from
left to right, the longest word that starts at the current character.  Every
other character goes through the translation table.

Which words go in:

  GB 2312 -> Big5    STPhrases (simplified word -> traditional word), each
                     target character in its Taiwan form (TWVariants), and
                     TSPhrases read backwards.
  Big5 -> GB 2312    TSPhrases (traditional word -> simplified word),
                     STPhrases read backwards, and the word list's words as
                     OpenCC writes them in traditional forms, read backwards;
                     the traditional side in its Taiwan forms.
  into and out of    only Japanese words: JPShinjitaiPhrases (a Japanese word
  JIS EUC            in the new forms -> the same word in the old forms), read
                     as Japanese -> traditional (Big5), Japanese -> simplified
                     (GB 2312) and the other way.  A Chinese word turned into
                     Japanese forms character by character is no evidence of a
                     Japanese word (计划 is 計劃 in Chinese, 計画 in Japanese;
                     若干 and 干渉 keep 干).

A word stays out where
  - a side has a character that its coding does not hold;
  - the sides differ in length, or a target character is no form of its
    source character (软件 -> 軟體 is another word, not another form: 件 is not
    體);
  - the translation tables alone already give its target (dead weight).
A word with several targets takes the one that the evidence of use gives,
as the tables' characters do (WordEvidence); the cases are listed in
data/word_choices.txt.  A dead word still goes in where it shelters its
characters from a rarer word that starts inside it (guards): in the JIS EUC
files as the longest match needs it, in the Chinese files only where it is a
word of the vocabulary that holds another entry.  HAND_WORDS adds and
HAND_DROPS drops words, each with its reason, and the texts of
word_examples.txt must come out right through the file's parse or the
generator stops.

The phrase dictionaries are OpenCC 1.4.2's (sources.load_opencc(words=True)),
the tables' are 1.1.6's until the tables are reviewed against 1.4.2.
"""

import hashlib
import os

from . import vocabulary
from .codings import BIG5, CODING_NAMES, GB, JIS, TABLES, TableError
from .sources import convert as opencc_convert, read_extract
from .policy import HAND_VARIANT_PAIRS, JAPANESE_FORMS

# The longest word a word file may hold, in characters.
LONGEST = 16

# (word file, source coding, target coding, translation file of the same direction)
WORD_FILES = [(name[:-4] + ".wrd", src, tgt, name) for name, src, tgt in TABLES]
WORD_CHOICES = "word_choices.txt"

# Fewer supporting words than this for a word with several targets: the
# default stands (the dictionary's first target, or the table's result).
MIN_WORDS = 3
# The default stands unless another target outweighs it by more than this.
MARGIN = 1.1
# A runner-up with at least this share of the leader's weight is close.
CLOSE = 0.5

# The word list's least count: the words counted so are its rarest, and among
# them are the words that it holds in traditional or variant forms (标志著 for
# 标志着, 谘询费, 石锺乳, 鸿篇钜制), which read backwards would turn the common
# word's traditional form into the rare one.  They are no source of Big5 to
# GB 2312 words; the common words in those forms come from TSPhrases.
JIEBA_RAREST = 3

# The word files that the program reads with the division into the most
# likely words (parse.py): they need no guards, since the vocabulary
# weighs the word that a rarer one starts inside, and a guard that reaches
# past its word (体制冷剂, 建制造费用) would block the right division.
LIKELY_WORD_FILES = ("halvetgb.wrd", "halvetbg.wrd")

# Words added by hand: (word file, source word, target word, reason).  The
# phrase dictionaries miss them; each is a word whose character takes another
# form than the table gives it.
HAND_WORDS = [
    ("halvetgb.wrd", "一周", "一週", "a week: 周 'week' is 週 in Taiwan (一週, 每週)"),
    ("halvetgb.wrd", "每周", "每週", "every week: 周 'week' is 週"),
    ("halvetgb.wrd", "上周", "上週", "last week: 周 'week' is 週"),
    ("halvetgb.wrd", "下周", "下週", "next week: 周 'week' is 週"),
    ("halvetgb.wrd", "本周", "本週", "this week: 周 'week' is 週"),
    ("halvetgb.wrd", "英寸", "英吋", "inch: Taiwan writes the inch 吋 (英吋, 12 吋)"),
    ("halvetgb.wrd", "身份", "身分", "identity: Taiwan's standard form is 身分 (身分證)"),
    ("halvetgb.wrd", "身份证", "身分證", "identity card: 身分證 in Taiwan"),
    ("halvetgb.wrd", "秘鲁", "祕魯", "Peru: 祕魯 in Taiwan, where 祕 is the standard form"),
    ("halvetgb.wrd", "马里", "馬里", "Mali: 里 in a foreign name stays 里 (the table's 裡 is "
                                "'inside'), and 马里 is the division's word in 马里语"),
    ("halvetgb.wrd", "复盖", "覆蓋", "复盖 is an older writing of 覆盖 'cover' (表示复盖所有): "
                                "覆蓋 in traditional text; OpenCC 1.4.2 dropped the phrase"),
    ("halvetgb.wrd", "阿里", "阿里", "Ali, Alishan (阿里山), Alibaba: 里 in a name stays 里"),
    ("halvetgb.wrd", "调制解调器", "調制解調器", "modem: 調制 'modulate' keeps 制, not "
                                            "調製 'prepare, mix'"),
] + [("halvetgj.wrd", s, j, "Japanese word: " + why) for s, j, why in [
    # GB 2312 merges 干 乾 幹, 发 發 髮, 复 復 複, 制 制 製, 后 后 後, 历 歷 曆,
    # 划 划 劃; the table gives each one Japanese form, these words the other.
    ("若干", "若干", "jakkan 'some', 干 kept"),
    ("干涉", "干渉", "kanshō 'interference', 干 kept"),
    ("干支", "干支", "eto, the sexagenary cycle, 干 kept"),
    ("干燥", "乾燥", "kansō 'dry'"),
    ("干杯", "乾杯", "kanpai 'a toast'"),
    ("干电池", "乾電池", "kandenchi 'dry cell'"),
    ("干部", "幹部", "kanbu 'executive, cadre'"),
    ("干事", "幹事", "kanji 'secretary, organiser'"),
    ("干线", "幹線", "kansen 'trunk line'"),
    ("新干线", "新幹線", "Shinkansen"),
    ("骨干", "骨幹", "kokkan 'backbone'"),
    ("主干", "主幹", "shukan 'main trunk; chief editor'"),
    ("头发", "頭髪", "tōhatsu 'hair of the head'"),
    ("理发", "理髪", "rihatsu 'haircut'"),
    ("白发", "白髪", "hakuhatsu 'white hair'"),
    ("毛发", "毛髪", "mōhatsu 'hair'"),
    ("金发", "金髪", "kinpatsu 'blond hair'"),
    ("复杂", "複雑", "fukuzatsu 'complicated'"),
    ("复数", "複数", "fukusū 'plural'"),
    ("复制", "複製", "fukusei 'copy'"),
    ("复合", "複合", "fukugō 'compound'"),
    ("重复", "重複", "chōfuku 'repetition'"),
    ("复写", "複写", "fukusha 'copy'"),
    ("复线", "複線", "fukusen 'double track'"),
    ("制造", "製造", "seizō 'manufacture'"),
    ("制品", "製品", "seihin 'product'"),
    ("制药", "製薬", "seiyaku 'pharmaceuticals'"),
    ("制图", "製図", "seizu 'drafting'"),
    ("缝制", "縫製", "hōsei 'sewing'"),
    ("精制", "精製", "seisei 'refining'"),
    ("特制", "特製", "tokusei 'special make'"),
    ("皇后", "皇后", "kōgō 'empress', 后 kept"),
    ("太后", "太后", "taikō 'empress dowager', 后 kept"),
    ("王后", "王后", "ōkō 'queen', 后 kept"),
    ("西历", "西暦", "seireki 'the Western calendar'"),
    ("阳历", "陽暦", "yōreki 'solar calendar'"),
    ("阴历", "陰暦", "inreki 'lunar calendar'"),
    ("历法", "暦法", "rekihō 'calendar system'"),
    ("计划", "計画", "keikaku 'plan'"),
    ("区划", "区画", "kukaku 'division'"),
    ("笔划", "筆画", "hikkaku 'strokes of a character'"),
    ("冲绳", "沖縄", "Okinawa"),
    ("冲积", "沖積", "chūseki 'alluvial'"),
    ("北斗", "北斗", "hokuto 'the Big Dipper', 斗 kept"),
    ("漏斗", "漏斗", "rōto 'funnel', 斗 kept"),
    ("关系", "関係", "kankei 'relation'"),
    ("系数", "係数", "keisū 'coefficient'"),
    ("征服", "征服", "seifuku 'conquest', 征 kept"),
    ("远征", "遠征", "ensei 'expedition', 征 kept"),
    ("收获", "収穫", "shūkaku 'harvest'"),
    ("批准", "批准", "hijun 'ratification', 准 kept"),
    ("千里", "千里", "senri 'a thousand ri', 里 kept"),
    ("万里", "万里", "banri 'ten thousand ri', 里 kept"),
    ("里程", "里程", "ritei 'mileage', 里 kept"),
    ("乡里", "郷里", "kyōri 'home town', 里 kept"),
]] + [("halvetbj.wrd", b, j, "Japanese word: " + why) for b, j, why in [
    # Japanese writes 画 for 劃 and 台 for 颱 in these words.
    ("計劃", "計画", "keikaku 'plan'"),
    ("筆劃", "筆画", "hikkaku 'strokes of a character'"),
    ("區劃", "区画", "kukaku 'division'"),
    ("颱風", "台風", "taifū 'typhoon'"),
]] + [("halvetjb.wrd", j, b, "Japanese word, written in Taiwan: " + why) for j, b, why in [
    ("台風", "颱風", "taifū 'typhoon' is 颱風"),
]]
HAND_WORDS += [
    ("halvetbg.wrd", "覆寫", "覆写", "override, overwrite: 覆 'cover' stays 覆 (覆盖, 覆写)"),
    ("halvetbg.wrd", "英吋", "英寸", "inch: GB 2312 has no 吋; simplified text writes 英寸"),
    ("halvetbg.wrd", "身分", "身份", "identity: Taiwan's 身分 is 身份 in simplified text"),
    ("halvetbg.wrd", "低沈", "低沉", "低沈 'low, deep (voice)' is 低沉, as 深沈 is 深沉"),
    ("halvetbg.wrd", "身分證", "身份证", "identity card: 身份证"),
]
# Taiwan writes 著 for both 着 (the particle, 看著) and 著 zhù 'write,
# notable', the table gives the first; the phrase dictionaries list few of
# the second.
HAND_WORDS += [("halvetbg.wrd", b, g, "著 zhù 'write, notable' stays 著 in GB 2312")
               for b, g in (("著名", "著名"), ("著作", "著作"), ("著作權", "著作权"),
                            ("著者", "著者"), ("著述", "著述"), ("著書", "著书"),
                            ("著稱", "著称"), ("名著", "名著"), ("原著", "原著"),
                            ("巨著", "巨著"), ("土著", "土著"), ("昭著", "昭著"),
                            ("論著", "论著"), ("專著", "专著"), ("編著", "编著"),
                            ("譯著", "译著"), ("遺著", "遗著"), ("新著", "新著"),
                            ("拙著", "拙著"), ("卓著", "卓著"), ("顯著", "显著"))]
# Words dropped by hand: (word file, source word, reason).
HAND_DROPS = [
    # Japanese words whose old forms are no Chinese word: Chinese writes the
    # new form too, or another word.
    ("halvetjb.wrd", "暗夜", "Chinese writes 暗夜 'dark night' as Japanese does"),
    ("halvetjb.wrd", "意向", "Chinese writes 意向 'intention' as Japanese does"),
    ("halvetjb.wrd", "暖房", "Chinese writes 暖房 as Japanese does"),
    ("halvetjb.wrd", "弁当", "Chinese for bentō is 便當, another word; 辨當 is no word"),
    ("halvetjg.wrd", "弁当", "Chinese for bentō is 便当, another word; 辨当 is no word"),
    ("halvetbj.wrd", "闇夜", "Japanese keeps 闇夜 yamiyo 'moonless night' beside 暗夜"),
    ("halvetgb.wrd", "天后", "'N days later' (3 天后) is far commoner in running text than "
                            "天后 'Queen of Heaven'; the table's 後 serves it"),
    ("halvetgb.wrd", "多只", "多只 'many (animals)' takes 只 from 最多只 and 多只是 'at most "
                            "only', which running text holds more often"),
    # Words whose target is the form of a rarer sense: where the division
    # takes the word, the commoner sense comes out wrong.
    ("halvetgb.wrd", "散发", "散发 'give off, hand out' (散發) is far commoner than 散髮 "
                            "'loose hair'"),
    ("halvetgb.wrd", "卷上", "卷上 'on the volume' (逻辑卷上, 卷上册) is commoner in running "
                            "text than 捲上 'roll up'"),
    ("halvetgb.wrd", "念错", "一念错 'one wrong thought' keeps 念; 唸錯 'misread aloud' is "
                            "written 念錯 too"),
    ("halvetgb.wrd", "郁郁", "郁郁 is 鬱鬱 'gloomy, lush' or 郁郁 'fragrant', never 鬱郁"),
    ("halvetgb.wrd", "之欲", "之欲 is 'to wish to' (古之欲明明德) more often than 之慾 'the "
                            "desire of'"),
    ("halvetgb.wrd", "彩凤", "Taiwan writes 彩鳳 as the table does; 綵鳳 is the rarer form"),
    ("halvetgb.wrd", "干点", "干点 is 幹點 'do a little' (干点什么) far more often than 乾點"),
    ("halvetbg.wrd", "業餘電臺", "read backwards from STPhrases, it writes 馀 for 餘, which "
                                "simplified text writes 余 (业余)"),
]

# Texts that must come out so through the tables and the words, read from
# word_examples.txt beside this file; the generator stops if one does not.
WORD_EXAMPLES_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                  "word_examples.txt")


def read_word_examples(path=WORD_EXAMPLES_FILE):
    """[(word file, source text, expected text)], in file order."""
    names = {name for name, _, _, _ in WORD_FILES}
    out = []
    for line in read_extract(path)[1]:
        fields = tuple(line.split("\t"))
        if len(fields) != 3 or fields[0] not in names or len(fields[1]) != len(fields[2]):
            raise TableError("%s: expected 'word file TAB source TAB target' of one length: %r"
                             % (os.path.basename(path), line))
        out.append(fields)
    return out


# ------------------------------------------------------------ forms of a character

def form_links(inp):
    """{character: set of characters that are another form of it}: the
    character dictionaries, Unihan's variant links and the hand pairs, both
    ways."""
    links = {}

    def link(a, b):
        if a != b:
            links.setdefault(a, set()).add(b)
            links.setdefault(b, set()).add(a)

    for stem in ("STCharacters", "TSCharacters", "TWVariants", "TWVariantsRev",
                 "JPVariants", "JPVariantsRev", "JPShinjitaiCharacters"):
        for key, values in inp.cc[stem].items():
            if len(key) == 1:
                for v in values:
                    if len(v) == 1:
                        link(key, v)
    for field in ("kTraditionalVariant", "kSimplifiedVariant", "kZVariant",
                  "kSemanticVariant", "kSpecializedSemanticVariant"):
        for ch, targets in inp.unihan.links.get(field, {}).items():
            for t, _ in targets:
                link(ch, t)
    for a, b, _ in HAND_VARIANT_PAIRS:
        link(a, b)
    for a, b, _ in JAPANESE_FORMS:
        link(a, b)
    return links


def is_form(links, a, b):
    """b is a itself, or a form of a, or a form of a form of a (simplified
    伪 -> traditional 僞 -> Taiwan 偽)."""
    near = links.get(a, set())
    return a == b or b in near or any(b in links.get(c, ()) for c in near)


# ------------------------------------------------------------ the codings' bytes

class Table:
    """A translation file as the program reads it: one entry per source code,
    looked up per character."""

    def __init__(self, src, blob):
        from .codings import grid
        self.entries = {}
        for i, code in enumerate(grid(src)):
            rec = blob[3 * i:3 * i + 2]
            self.entries[code] = None if rec[0] == 0x20 else (rec[0] << 8) | rec[1]

    def lookup(self, code):
        return self.entries.get(code)


def encode(coding, word):
    """The codes of a word in a coding, or None where a character is missing."""
    codes = []
    for ch in word:
        code = coding.reverse.get(ch)
        if code is None:
            return None
        codes.append(code)
    return codes


def code_bytes(codes):
    return b"".join(bytes([c >> 8, c & 0xFF]) for c in codes)


# ------------------------------------------------------------ candidates

def _taiwan(inp, word):
    tw = inp.cc["TWVariants"]
    return "".join(tw.get(ch, [ch])[0] for ch in word)


def _simplified(inp, word):
    ts = inp.cc["TSCharacters"]
    return "".join(ts.get(ch, [ch])[0] for ch in word)


def _add(cands, source, target, origin):
    if len(source) >= 2 and len(source) == len(target) and len(source) <= LONGEST:
        entry = cands.setdefault(source, [])
        for t, origins in entry:
            if t == target:
                origins.append(origin)
                return
        entry.append((target, [origin]))


def candidates(inp, wrd, word_freq, chinese_of=lambda coding, ch: ch):
    """{source word: [(target word, [origin, ...]), ...]} for one word file,
    the targets in the dictionaries' order.  chinese_of(coding, ch) gives a
    Japanese character's form in a Chinese coding, as its table does."""
    cc = inp.cc
    st, ts, shin = cc["STPhrases"], cc["TSPhrases"], cc["JPShinjitaiPhrases"]
    cands = {}
    if wrd == "halvetgb.wrd":
        for s in sorted(st):
            for t in st[s]:
                _add(cands, s, _taiwan(inp, t), "STPhrases")
        for t in sorted(ts):
            _add(cands, ts[t][0], _taiwan(inp, t), "TSPhrases")
    elif wrd == "halvetbg.wrd":
        for t in sorted(ts):
            for s in ts[t]:
                _add(cands, _taiwan(inp, t), s, "TSPhrases")
        for s in sorted(st):
            for t in st[s]:
                _add(cands, _taiwan(inp, t), s, "STPhrases")
        # The word list's words, as OpenCC writes them in traditional forms:
        # a traditional character of several simplified ones (著 着/著, 乾
        # 干/乾) is told apart by the simplified word it comes from (著作).
        # The list holds a few words in traditional forms (适用於): a word with a
        # character that simplifies to another is no simplified word.
        longest = max((len(k) for k in st), default=1)
        simplifies = {k for k, v in cc["TSCharacters"].items() if len(k) == 1 and v[0] != k}
        for s in sorted(word_freq):
            if any(ch in simplifies for ch in s) or word_freq[s] <= JIEBA_RAREST:
                continue
            t = opencc_convert(s, st, cc["STCharacters"], longest)
            if t is not None:
                _add(cands, _taiwan(inp, t), s, "jieba")
    else:
        # A Japanese word and its old forms: where the old form is another
        # character, or a new form of several old ones kept (欠缺 keeps 欠, not
        # 缺), Chinese writes that one (弁護 辯護); elsewhere the character as
        # the table from JIS EUC gives it (抵触 is 牴觸, not 牴触).
        several = set(cc["JPShinjitaiCharacters"])
        for new in sorted(shin):
            for old in shin[new]:
                if len(old) != len(new):
                    continue
                chinese = {c: "".join(o if o != n or n in several else chinese_of(c, n)
                                      for o, n in zip(old, new))
                           for c in (GB, BIG5)}
                chinese = {GB: _simplified(inp, chinese[GB]), BIG5: _taiwan(inp, chinese[BIG5])}
                if wrd == "halvetjg.wrd":
                    _add(cands, new, chinese[GB], "JPShinjitaiPhrases")
                elif wrd == "halvetjb.wrd":
                    _add(cands, new, chinese[BIG5], "JPShinjitaiPhrases")
                elif wrd == "halvetgj.wrd":
                    _add(cands, chinese[GB], new, "JPShinjitaiPhrases")
                elif wrd == "halvetbj.wrd":
                    _add(cands, chinese[BIG5], new, "JPShinjitaiPhrases")
    return cands


# ------------------------------------------------------------ several targets

class WordEvidence:
    """The evidence for a word with several targets: for each target, the
    longer dictionary words that hold it (weighed by the word list's
    frequency of their simplified form) and the word's own frequency."""

    def __init__(self, wrd, source, targets, default):
        self.wrd, self.source = wrd, source
        self.targets = targets            # in the dictionaries' order
        self.default = default
        self.words = {t: 0 for t in targets}
        self.weight = {t: 0 for t in targets}

    def add(self, target, weight):
        if target in self.words:
            self.words[target] += 1
            self.weight[target] += weight

    def choose(self):
        """(the target taken, note)."""
        order = sorted(self.targets, key=lambda t: (-self.weight[t], -self.words[t],
                                                   self.targets.index(t)))
        # Big5 to GB 2312 weighs each target by its own frequency: one count each.
        least = MIN_WORDS if self.wrd == "halvetgb.wrd" else 1
        if sum(self.words.values()) < least:
            return self.default, "few words: the default stands"
        lead, default = order[0], self.default
        if lead != default and self.weight[lead] <= MARGIN * self.weight[default]:
            return default, "close: the default stands"
        second = self.weight[order[1]]
        return lead, "close" if second > 0 and second >= CLOSE * self.weight[lead] else "-"

    def line(self):
        choice, note = self.choose()
        cols = [self.wrd, self.source, choice, note]
        cols += ["%s %d %d" % (t, self.words[t], self.weight[t]) for t in self.targets]
        return "\t".join(cols)


def weigh(inp, wrd, source, targets, default, word_freq):
    """Count, for each target of `source`, the longer words of the direction's
    dictionaries in which the source word stands for it."""
    ev = WordEvidence(wrd, source, targets, default)
    n = len(source)
    if wrd == "halvetgb.wrd":
        st = inp.cc["STPhrases"]
        for key, forms in st.items():
            if len(key) > n and source in key:
                form = _taiwan(inp, forms[0])
                if len(form) != len(key):
                    continue
                i = key.find(source)
                ev.add(form[i:i + n], word_freq.get(key, 0) + 1)
    else:
        # The simplified word's own frequency weighs each reading of the
        # traditional one.
        for t, simp in targets_by_source_freq(targets, word_freq):
            ev.add(t, simp)
    return ev


def targets_by_source_freq(targets, word_freq):
    return [(t, word_freq.get(t, 0) + 1) for t in targets]


# ------------------------------------------------------------ the greedy parse

def is_double(coding, lead, trail):
    """A complete double-byte character of the coding's source grid."""
    if not 0xA1 <= lead <= 0xFE:
        return False
    if coding == BIG5:
        return 0x40 <= trail <= 0x7E or 0xA1 <= trail <= 0xFE
    return 0xA1 <= trail <= 0xFE


def convert_runs(coding, table, data, convert_run, substitute=b"\xa1\xbc"):
    """The bytes that the program writes for `data` with words on: single
    bytes copied, a lead byte that the end or a pair off the grid breaks by
    the table (or the substitute), and each run of complete double-byte
    characters as convert_run(run bytes) gives it."""
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        if b < 0xA0:
            out.append(b)
            i += 1
            continue
        if i + 1 >= n:
            out += substitute
            i += 1
            continue
        if is_double(coding, b, data[i + 1]):
            j = i
            while j + 1 < n and is_double(coding, data[j], data[j + 1]):
                j += 2
            out += convert_run(bytes(data[i:j]))
            i = j
            continue
        t = table.lookup((b << 8) | data[i + 1]) if 0xA1 <= b <= 0xFE else None
        out += substitute if t is None else bytes([t >> 8, t & 0xFF])
        i += 2
    return bytes(out)


def convert(coding, table, words, data, substitute=b"\xa1\xbc"):
    """The bytes that the program writes for `data` with the given table and
    {source bytes: target bytes} words: single bytes copied, each run of
    double-byte characters parsed greedily, longest word first."""
    longest = max((len(k) // 2 for k in words), default=0)

    def greedy(run):
        out = bytearray()
        i, n = 0, len(run)
        while i < n:
            for k in range(min(n, i + 2 * longest), i + 2, -2):
                target = words.get(run[i:k])
                if target is not None:
                    out += target
                    i = k
                    break
            else:
                t = table.lookup((run[i] << 8) | run[i + 1])
                out += substitute if t is None else bytes([t >> 8, t & 0xFF])
                i += 2
        return bytes(out)

    return convert_runs(coding, table, data, greedy, substitute)


# ------------------------------------------------------------ building the files

def choose_target(inp, wrd, source, fit, table_word, word_freq, evidences):
    """The one (target, origins) of a word with several fitting targets."""
    if len(fit) == 1:
        return fit[0]
    targets = [tw for tw, _ in fit]
    default = targets[0]
    if wrd != "halvetgb.wrd":
        ts_first = [tw for tw, o in fit if "TSPhrases" in o]
        default = ts_first[0] if ts_first else (
            table_word if table_word in targets else targets[0])
    ev = weigh(inp, wrd, source, targets, default, word_freq)
    evidences.append(ev)
    chosen, _ = ev.choose()
    return next(x for x in fit if x[0] == chosen)


# A dead word is joined with a live word that starts inside it only where the
# word list counts the dead word at least JOIN_RATIO times as often, and at
# least JOIN_FLOOR times: a join serves only the text that holds both, and
# every word lengthens the file that each run with words reads.  Looser
# bounds (10 and 100) triple the GB 2312 to Big5 file for one character less
# in 10,000 on the measured text.
JOIN_RATIO = 100
JOIN_FLOOR = 1000


def guards(words, dead, frequency):
    """Words that keep a live word from changing the characters of a more
    frequent word that the table alone converts.

    The parse is greedy: in 报名表 'entry form' the word 名表 (名錶, 'famous
    watch') would take 名 from 报名, which the table gets right.  A live word
    that starts inside such a dead word is kept out by the dead word itself,
    where the word list counts the dead word more often than every live word
    that starts inside it; the dead word would block them all.  Otherwise a live word that
    reaches past the dead word's end and is far rarer than it is joined to
    it (报名表 -> 報名表), so that the parse takes the more frequent word
    first, as a reader does.  Where the inner word is the more frequent (不复
    before 复制), nothing is added."""
    by_start = {}
    for key in words:
        by_start.setdefault(key[:2], []).append(key)
    out = {}
    for key, entry in dead.items():
        target, inner = entry[0], []
        for k in range(2, len(key), 2):
            for live in by_start.get(key[k:k + 2], ()):
                n = min(len(live), len(key) - k)
                if live[:n] == key[k:k + n] and words[live][0][:n] != target[k:k + n]:
                    inner.append((k, n, live))
        if not inner:
            continue
        f = frequency(entry)
        if f > max(frequency(words[live]) for _, _, live in inner):
            out[key] = entry
            continue
        for k, n, live in inner:
            if (n < len(live) and (k + len(live)) // 2 <= LONGEST and f >= JOIN_FLOOR
                    and f >= JOIN_RATIO * frequency(words[live])):
                out.setdefault(key + live[n:], (target + words[live][0][n:],
                                                entry[1] + words[live][1][n // 2:],
                                                entry[2] + words[live][2][n // 2:],
                                                entry[3]))
    return {k: v for k, v in out.items() if k not in words}


def holds_an_entry(key, words):
    """An entry lies inside the word `key` (source bytes), shorter than it:
    the word takes the entry's form unless it is an entry itself."""
    return any(key[i:j] in words for i in range(0, len(key), 2)
               for j in range(i + 4, len(key) + 1, 2) if j - i < len(key))


def takes_a_simplified_character(source, target, table_word, origins, vocab):
    """A Big5 to GB 2312 word read backwards (from STPhrases or the word
    list) that changes a character which is a simplified character itself
    and which the table keeps (覆 in 上覆, 布覆: simplified 复 is 覆 in
    上复 'report to a superior', but traditional text writes 覆 for 'cover'
    in 上覆蓋), where the vocabulary does not count the word so written (上复)
    more often than as the table writes it (上覆) and more often than its
    rarest words.  TSPhrases, read the right way, stays."""
    if "TSPhrases" in origins or "hand" in origins or table_word is None:
        return False
    if not any(a == b != c for a, b, c in zip(source, table_word, target)):
        return False
    count = vocab.counts.get(vocabulary.gb_codes(target), 0)
    return count <= max(JIEBA_RAREST, vocab.counts.get(vocabulary.gb_codes(table_word), 0))


def build_words(inp, blobs, word_freq, vocab=None):
    """{word file: {source bytes: (target bytes, source word, target word, origin)}}
    and the evidence of the words with several targets; `vocab` the
    vocabulary (parse.Vocabulary) that the Chinese files' guards must be
    words of."""
    from . import parse
    vocab = parse.load_vocabulary() if vocab is None else vocab
    links = form_links(inp)
    result, evidences = {}, []
    from_japanese = {tgt: (Table(JIS, blobs[cod]), inp.codings[tgt])
                     for _, src, tgt, cod in WORD_FILES if src == JIS}

    def chinese_of(coding, ch):
        table, target = from_japanese[coding]
        code = inp.codings[JIS].reverse.get(ch)
        found = table.lookup(code) if code is not None else None
        return target.primary(found) if found is not None else ch

    for wrd, src, tgt, cod in WORD_FILES:
        s, t = inp.codings[src], inp.codings[tgt]
        table = Table(src, blobs[cod])
        cands = candidates(inp, wrd, word_freq, chinese_of)
        hand = {source: target for w, source, target, _ in HAND_WORDS if w == wrd}
        for source, target in hand.items():
            cands[source] = [(target, ["hand"])]
        drops = {source for w, source, _ in HAND_DROPS if w == wrd}
        words, dead = {}, {}
        for source in sorted(cands):
            if source in drops:
                continue
            scodes = encode(s, source)
            if scodes is None or any(s.primary(c) != ch for c, ch in zip(scodes, source)):
                continue
            fit = [(tw, o) for tw, o in cands[source]
                   if encode(t, tw) is not None
                   and (source in hand
                        or all(is_form(links, a, b) for a, b in zip(source, tw)))]
            if not fit:
                continue
            by_table = [table.lookup(c) for c in scodes]
            table_word = None if None in by_table else "".join(t.primary(c) for c in by_table)
            target, origins = choose_target(inp, wrd, source, fit, table_word, word_freq,
                                            evidences)
            tcodes = encode(t, target)
            entry = (code_bytes(tcodes), source, target, origins[0])
            if by_table == tcodes:
                dead[code_bytes(scodes)] = entry[:3] + (origins[0] + ", guard",)
            elif wrd != "halvetbg.wrd" or not takes_a_simplified_character(
                    source, target, table_word, origins, vocab):
                words[code_bytes(scodes)] = entry
        if wrd not in LIKELY_WORD_FILES:
            words.update(guards(words, dead, lambda e: 0))
        else:
            # A guard that is a word of the vocabulary keeps the entries
            # inside it from its characters when the division takes it
            # (报名表 before 名表); any other would only block a division.
            gb_side = 1 if src == GB else 2
            found = guards(words, dead, lambda e: word_freq.get(e[gb_side], 0))
            found.update({k: e for k, e in dead.items() if holds_an_entry(k, words)})
            words.update({k: e for k, e in found.items()
                          if vocabulary.gb_codes(e[gb_side]) in vocab.costs})
        result[wrd] = words
    return result, evidences


def check_examples(inp, blobs, words, examples=None, vocab=None):
    """Each example through its file's parse: the most likely words for the
    Chinese files (with `vocab`, the vocabulary's words and costs), the
    greedy parse for the others; stops with the list of those that fail."""
    from . import parse
    examples = read_word_examples() if examples is None else examples
    vocab = parse.load_vocabulary() if vocab is None else vocab
    meta = {wrd: (src, tgt, cod) for wrd, src, tgt, cod in WORD_FILES}
    keys = Table(BIG5, blobs["halvetbg.cod"])
    errors = []
    for wrd, text, want in examples:
        src, tgt, cod = meta[wrd]
        s, t = inp.codings[src], inp.codings[tgt]
        scodes, wcodes = encode(s, text), encode(t, want)
        if scodes is None or wcodes is None:
            errors.append("%s: %s or %s is not in its coding" % (wrd, text, want))
            continue
        plain = {k: v[0] for k, v in words[wrd].items()}
        if wrd in LIKELY_WORD_FILES:
            d = parse.Direction(src, Table(src, blobs[cod]), plain, vocab,
                                keys if src == BIG5 else None)
            got = parse.convert(d, code_bytes(scodes))
        else:
            got = convert(src, Table(src, blobs[cod]), plain, code_bytes(scodes))
        if got != code_bytes(wcodes):
            got_text = "".join(t.primary((got[i] << 8) | got[i + 1])
                               if ((got[i] << 8) | got[i + 1]) in t.readings else "?"
                               for i in range(0, len(got), 2))
            errors.append("%s: %s gives %s, expected %s" % (wrd, text, got_text, want))
    if errors:
        raise TableError("word examples fail:\n  " + "\n  ".join(errors)
                         + "\nwhere the new result is meant, change its line of"
                           " tools/tablegen/word_examples.txt")


HEADER = """\
# {name}: words from {src} to {tgt} whose target the translation table
# {cod} alone does not give.  Generated by python3 tools/maketables.py
# from the phrase dictionaries (see data/provenance.json); do not edit:
# add or drop a word in tools/tablegen/words.py (HAND_WORDS, HAND_DROPS).
# One word a line: the {src} word, a TAB, the {tgt} word.
"""


def render(wrd, src, tgt, cod, words):
    out = bytearray(HEADER.format(name=wrd, src=CODING_NAMES[src], tgt=CODING_NAMES[tgt],
                                  cod=cod).encode("ascii"))
    for key in sorted(words):
        out += key + b"\t" + words[key][0] + b"\n"
    return bytes(out)


def validate(wrd, src, tgt, blob):
    """The format the program reads, checked on the bytes written."""
    seen = set()
    for n, line in enumerate(blob.split(b"\n")[:-1], 1):
        if not line or line.startswith(b"#"):
            continue
        if b"\r" in line or b"\x1a" in line or line.count(b"\t") != 1:
            raise TableError("%s: line %d is malformed" % (wrd, n))
        a, b = line.split(b"\t")
        if len(a) != len(b) or len(a) < 4 or len(a) > 2 * LONGEST or len(a) % 2:
            raise TableError("%s: line %d has words of bad lengths" % (wrd, n))
        for side, coding in ((a, src), (b, tgt)):
            for i in range(0, len(side), 2):
                if not is_double(coding, side[i], side[i + 1]):
                    raise TableError("%s: line %d has a code outside the grid" % (wrd, n))
        if a in seen:
            raise TableError("%s: line %d gives a word twice" % (wrd, n))
        seen.add(a)


CHOICES_HEADER = """\
# Words with several targets, and the one taken.
# Columns: word file, source word, the target taken, a note, then each target
# in the dictionaries' order with the number of longer dictionary words that
# hold it and their weight (GB 2312 to Big5: the word list's frequency of each
# longer word plus one; Big5 to GB 2312: the word list's frequency of the
# simplified word plus one).  Notes: 'few words' where the default stands for
# lack of evidence (the dictionary's first target, or the form that TSPhrases
# or the table gives); 'close' where the runner-up has at least half the
# leader's weight ('the default stands' where the leader has no more than a
# tenth more than the default).  A word whose chosen target is what the table
# gives anyway is not written to the word file.  Written by
# python3 tools/maketables.py with the word files.
"""


def render_choices(evidences):
    return CHOICES_HEADER + "".join(ev.line() + "\n" for ev in evidences)


def word_figures(wrd, words, blob):
    origins = {}
    for _, _, _, origin in words.values():
        origins[origin] = origins.get(origin, 0) + 1
    return {
        "words": len(words),
        "by_origin": dict(sorted(origins.items())),
        "longest": max((len(k) // 2 for k in words), default=0),
        "bytes": len(blob),
        "sha256": hashlib.sha256(blob).hexdigest(),
    }


def generate_words(inp, blobs, word_freq, vocab=None):
    """The word files' bytes, the text of data/word_choices.txt and the
    figures for the provenance."""
    from . import parse
    vocab = parse.load_vocabulary() if vocab is None else vocab
    words, evidences = build_words(inp, blobs, word_freq, vocab)
    check_examples(inp, blobs, words, vocab=vocab)
    files, figures = {}, {}
    for wrd, src, tgt, cod in WORD_FILES:
        blob = render(wrd, src, tgt, cod, words[wrd])
        validate(wrd, src, tgt, blob)
        files[wrd] = blob
        figures[wrd] = dict(source=CODING_NAMES[src], target=CODING_NAMES[tgt],
                            table=cod, **word_figures(wrd, words[wrd], blob))
    return files, render_choices(evidences), figures

