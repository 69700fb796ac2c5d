#!/usr/bin/env python3
"""Unit tests of the word files' generator on tiny inline dictionaries: which
words go in and which stay out, the choice among several targets, the hand
lists, the format check and the greedy parse that the program makes."""

import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tablegen import codings, output, parse, policy, vocabulary, words  # noqa: E402
from tablegen.codings import BIG5, GB, TableError  # noqa: E402
from test_maketables import inputs  # noqa: E402


def made(inp, word_freq=None, only="halvetgb.wrd", vocab=None):
    """{source word: target word} of one word file built from `inp`."""
    tables = policy.build_tables(inp)
    blobs = {name: output.render(src, tables[name]) for name, src, _ in codings.TABLES}
    built, _ = words.build_words(inp, blobs, word_freq or {}, vocab)
    return {w[1]: w[2] for w in built[only].values()}


def no_hand_words():
    return mock.patch.multiple(words, HAND_WORDS=[], HAND_DROPS=[])


# A simplified 复 of two traditional forms: the table takes 復, the words 複.
CC = {"STCharacters": {"复": "復 複", "杂": "雜", "恢": "恢", "件": "件", "软": "軟"},
      "TSCharacters": {"復": "复", "複": "复", "雜": "杂", "軟": "软", "體": "体"}}
GB_CHARS = "复杂恢件软体"
BIG5_CHARS = "復複雜恢件軟體"


class WhichWordsGoIn(unittest.TestCase):
    def setUp(self):
        patcher = no_hand_words()
        patcher.start()
        self.addCleanup(patcher.stop)

    def build(self, phrases, gb=GB_CHARS, big5=BIG5_CHARS, **kw):
        cc = dict(CC, STPhrases=phrases)
        return made(inputs(gb=gb, big5=big5, cc=cc), **kw)

    def test_words_kept_only_where_the_table_gives_another_target(self):
        got = self.build({"复杂": "複雜", "恢复": "恢復"})
        self.assertEqual(got, {"复杂": "複雜"})  # 恢復 is what the table gives

    def test_a_side_outside_its_coding_stays_out(self):
        self.assertEqual(self.build({"复杂": "複雜"}, big5="復雜恢"), {})
        self.assertEqual(self.build({"复杂": "複雜"}, gb="复恢"), {})

    def test_another_word_is_vocabulary_not_a_form(self):
        # 件 -> 體 is no form of the character: 软件 -> 軟體 stays out.
        self.assertEqual(self.build({"软件": "軟體", "复杂": "複雜"}), {"复杂": "複雜"})

    def test_sides_of_different_lengths_and_single_characters_stay_out(self):
        self.assertEqual(self.build({"复杂": "複雜雜", "复": "複"}), {})

    def test_taiwan_forms_applied_to_the_target(self):
        cc = dict(CC, STPhrases={"复杂": "複雜"}, TWVariants={"雜": "襍"})
        got = made(inputs(gb=GB_CHARS, big5=BIG5_CHARS + "襍", cc=cc))
        self.assertEqual(got, {"复杂": "複襍"})

    def test_words_longer_than_the_limit_stay_out(self):
        long_word = "复" * (words.LONGEST + 1)
        self.assertEqual(self.build({long_word: "複" * (words.LONGEST + 1)}), {})
        self.assertEqual(self.build({long_word[1:]: "複" * words.LONGEST}),
                         {long_word[1:]: "複" * words.LONGEST})


class JapaneseWords(unittest.TestCase):
    CC = {"JPShinjitaiPhrases": {"抵触": "牴触", "欠缺": "欠缺"},
          "JPShinjitaiCharacters": {"欠": "缺 欠"}, "JPVariantsRev": {"触": "觸"}}

    def test_old_forms_where_the_phrase_changes_them_the_table_elsewhere(self):
        # 触 is kept by the phrase only because the phrase is about 抵; a
        # new form of several old ones (欠: 缺, 欠) is kept on purpose.
        # 牴 is a form of 抵 by one dictionary: enough for a word, not the table
        uh = ["U+62B5\tkSemanticVariant\tU+7274<kMatthews"]
        inp = inputs(jis="抵触欠缺", big5="抵牴觸欠缺", cc=self.CC, unihan=uh)
        with no_hand_words():
            got = made(inp, only="halvetjb.wrd")
        self.assertEqual(got, {"抵触": "牴觸", "欠缺": "欠缺"})


class SeveralTargets(unittest.TestCase):
    def evidence(self, counts, default="A"):
        """counts: {target: (number of words, their weight)}."""
        ev = words.WordEvidence("halvetgb.wrd", "x", list(counts), default)
        for t, (n, weight) in counts.items():
            for _ in range(n):
                ev.add(t, weight / n)
        return ev.choose()

    def test_choice_by_weight_with_the_default_standing_on_a_near_tie(self):
        self.assertEqual(self.evidence({"A": (2, 10), "B": (2, 30)})[0], "B")
        self.assertEqual(self.evidence({"A": (2, 10), "B": (2, 11)})[0], "A")
        self.assertEqual(self.evidence({"A": (2, 10), "B": (2, 30)}, default="B")[0], "B")
        self.assertEqual(self.evidence({"A": (2, 30), "B": (2, 10)}, default="B")[0], "A")

    def test_thin_evidence_keeps_the_default(self):
        choice, note = self.evidence({"A": (0, 0), "B": (1, 30)})
        self.assertEqual(choice, "A")
        self.assertIn("few words", note)

    def test_longer_dictionary_words_weigh_the_targets(self):
        phrases = {"复写": "復寫 複寫", "复写纸": "複寫紙", "复写本": "複寫本", "复写件": "複寫件"}
        cc = dict(CC, STPhrases=phrases, STCharacters=dict(CC["STCharacters"], 写="寫",
                                                            纸="紙", 本="本"))
        with no_hand_words():
            got = made(inputs(gb=GB_CHARS + "写纸本", big5=BIG5_CHARS + "寫紙本", cc=cc),
                       word_freq={"复写纸": 50})
        self.assertEqual(got["复写"], "複寫")


class Guards(unittest.TestCase):
    """强制 is dead weight (the table gives 強制), 制为 and 制作 live (製)."""

    CC = {"STCharacters": {"强": "強", "制": "制 製", "为": "為", "作": "作", "限": "限"},
          "STPhrases": {"强制": "強制", "制为": "製為", "限制": "限制", "制作": "製作"}}

    def build(self, freq, vocabulary_words=("强制", "制为", "制作", "强制为", "强制作")):
        """The GB 2312 to Big5 file, whose guards must be words of the
        vocabulary: the division weighs the rest by their frequencies."""
        vocab = parse.Vocabulary(100000, {vocabulary.gb_codes(w): 10 for w in vocabulary_words})
        with no_hand_words():
            return made(inputs(gb="强制为作限", big5="強制製為作限", cc=self.CC), word_freq=freq,
                        vocab=vocab)

    def test_a_frequent_dead_word_is_kept_before_rarer_inner_words(self):
        got = self.build({"强制": 900, "制为": 3, "制作": 50})
        self.assertEqual(got["强制"], "強制")
        self.assertNotIn("限制", got)  # no frequency: no evidence it is the likelier

    def test_a_far_rarer_inner_word_is_joined_to_the_dead_word(self):
        got = self.build({"强制": 5000, "制为": 3, "制作": 50000})
        self.assertNotIn("强制", got)  # it would block 制作, the commoner word
        self.assertEqual(got["强制为"], "強制為")
        self.assertNotIn("强制作", got)
        # a guard that is no word would only block the division (建制造费用)
        got = self.build({"强制": 5000, "制为": 3, "制作": 50000}, ("强制", "制为", "制作"))
        self.assertNotIn("强制为", got)

    def test_nothing_where_the_inner_word_is_the_commoner(self):
        got = self.build({"强制": 50, "制为": 3000, "制作": 5000})
        self.assertEqual(set(got), {"制为", "制作"})


class Examples(unittest.TestCase):
    def test_a_text_that_comes_out_otherwise_stops_the_generator(self):
        cc = dict(CC, STPhrases={"复杂": "複雜"})
        inp = inputs(gb=GB_CHARS, big5=BIG5_CHARS, cc=cc)
        tables = policy.build_tables(inp)
        blobs = {name: output.render(src, tables[name]) for name, src, _ in codings.TABLES}
        with no_hand_words():
            built, _ = words.build_words(inp, blobs, {})
        # the parse is greedy: 恢 by the table, then the word 复杂
        words.check_examples(inp, blobs, built, [("halvetgb.wrd", "恢复杂", "恢複雜")])
        with self.assertRaisesRegex(TableError, "恢复杂 gives 恢複雜, expected 恢復雜"):
            words.check_examples(inp, blobs, built, [("halvetgb.wrd", "恢复杂", "恢復雜")])

    def test_a_malformed_example_line_is_refused(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8") as f:
            f.write("# comment\nhalvetgb.wrd\t复杂\t複\n")
            f.flush()
            with self.assertRaises(TableError):
                words.read_word_examples(f.name)


class HandLists(unittest.TestCase):
    def test_hand_words_are_added_and_dropped_with_the_filters_still_applied(self):
        cc = dict(CC, STPhrases={"复杂": "複雜"})
        inp = inputs(gb=GB_CHARS, big5=BIG5_CHARS, cc=cc)
        hand = [("halvetgb.wrd", "杂复", "雜複", "test"),
                ("halvetgb.wrd", "恢复", "恢復", "the table gives it: dead weight")]
        with mock.patch.multiple(words, HAND_WORDS=hand, HAND_DROPS=[]):
            self.assertEqual(made(inp), {"复杂": "複雜", "杂复": "雜複"})
        with mock.patch.multiple(words, HAND_WORDS=[],
                                 HAND_DROPS=[("halvetgb.wrd", "复杂", "test")]):
            self.assertEqual(made(inp), {})


def gb(text):
    return text.encode("gb2312")


class GreedyParse(unittest.TestCase):
    """The parse as the program makes it, on GB 2312 to GB 2312 with a table
    that maps each character to itself, and the overlapping words AB, BCD,
    ABCD, CX (A..D, X standing for 一 二 三 四 五)."""

    class Same:
        def lookup(self, code):
            lead, trail = code >> 8, code & 0xFF
            if not (0xA1 <= lead <= 0xFE and 0xA1 <= trail <= 0xFE) or code == 0xCEE5:
                return None  # off the grid, or 五, which has no equivalent
            return code

    WORDS = {gb(k): gb(v) for k, v in
             [("一二", "甲乙"), ("二三四", "乙丙丁"), ("一二三四", "ＡＢＣＤ"), ("三五", "丙戊")]}

    def convert(self, text):
        return words.convert(GB, self.Same(), self.WORDS, text, substitute=b"\xa1\xf5")

    def test_longest_word_from_the_left(self):
        cases = [
            ("一二三四", "ＡＢＣＤ"),
            ("一二三", "甲乙三"),          # ABCD cannot match: AB, then C
            ("二三四", "乙丙丁"),
            ("一二三五", "甲乙丙戊"),       # AB, then CX
            ("一三五", "一丙戊"),
            ("一二三四三五", "ＡＢＣＤ丙戊"),
        ]
        for text, want in cases:
            with self.subTest(text=text):
                self.assertEqual(self.convert(gb(text)), gb(want))

    def test_single_bytes_and_broken_characters_end_a_run(self):
        self.assertEqual(self.convert(gb("一") + b"a" + gb("二三四")), gb("一") + b"a" + gb("乙丙丁"))
        # a lead byte whose trail is off the grid: the pair is one substitute
        self.assertEqual(self.convert(gb("一二") + b"\xa1\x41" + gb("三四")),
                         gb("甲乙") + b"\xa1\xf5" + gb("三四"))
        self.assertEqual(self.convert(gb("一二")[:3]), gb("一") + b"\xa1\xf5")

    def test_untabled_character_inside_no_word_takes_the_substitute(self):
        self.assertEqual(self.convert(gb("五")), b"\xa1\xf5")
        self.assertEqual(self.convert(gb("三五")), gb("丙戊"))


class LikelyWords(unittest.TestCase):
    """The division into likely words (parse.py) on GB 2312 to GB 2312 with
    the table of GreedyParse, and a vocabulary given by its costs."""

    @staticmethod
    def vocab(costs, unknown=100, entry=50):
        v = parse.Vocabulary(1, {})
        v.costs = {tuple(parse.codes_of(gb(w))): c for w, c in costs.items()}
        v.prefixes = {w[:n] for w in v.costs for n in range(1, len(w))}
        v.unknown, v.entry, v.counts = unknown, entry, {}
        return v

    def direction(self, costs, entries=(), **kw):
        file = {gb(k): gb(t) for k, t in entries}
        return parse.Direction(GB, GreedyParse.Same(), file, self.vocab(costs, **kw))

    def division(self, d, text):
        run = gb(text)
        return ["".join(text[s:e]) for s, e in parse.divide(d, run)]

    def test_least_summed_cost_and_the_longer_last_word_on_a_tie(self):
        d = self.direction({"一二": 10, "二三": 10, "三四": 10, "一": 5, "二": 5, "三": 30,
                            "四": 30})
        self.assertEqual(self.division(d, "一二三四"), ["一二", "三四"])
        self.assertEqual(self.division(d, "二三四"), ["二", "三四"])
        # 一|二三 and 一二|三 both cost 40: the division whose last word
        # starts first wins
        d = self.direction({"一二": 20, "二三": 20, "一": 20, "三": 20})
        self.assertEqual(self.division(d, "一二三"), ["一", "二三"])
        # a character that is no word costs the unknown cost
        self.assertEqual(self.division(d, "四四"), ["四", "四"])

    def test_an_entry_weighs_its_vocabulary_cost_or_the_entry_cost(self):
        # 二三 is an entry the vocabulary lacks: it costs 50, less than 二 and 三
        d = self.direction({"二": 40, "三": 40}, [("二三", "乙丙")])
        self.assertEqual(self.division(d, "二三"), ["二三"])
        self.assertEqual(parse.convert(d, gb("二三")), gb("乙丙"))
        # a heavier entry cost leaves it out; a vocabulary cost below it counts
        d = self.direction({"二": 20, "三": 20}, [("二三", "乙丙")])
        self.assertEqual(self.division(d, "二三"), ["二", "三"])
        d = self.direction({"二": 20, "三": 20, "二三": 30}, [("二三", "乙丙")])
        self.assertEqual(self.division(d, "二三"), ["二三"])

    def test_a_word_takes_the_entries_inside_it_and_an_entry_its_own_target(self):
        # 一二三 is a word, no entry: the entry 二三 inside it gives its form;
        # the entry 一二三四 is taken whole whatever lies inside it
        d = self.direction({"一二三": 10, "一二三四": 10, "四": 100},
                           [("二三", "乙丙"), ("一二三四", "ＡＢＣＤ"), ("一二", "甲乙")])
        self.assertEqual(parse.convert(d, gb("一二三")), gb("甲乙三"))
        self.assertEqual(parse.convert(d, gb("一二三四")), gb("ＡＢＣＤ"))
        self.assertEqual(parse.convert(d, gb("一二三") + b"a" + gb("四")),
                         gb("甲乙三") + b"a" + gb("四"))

    def test_a_big5_character_is_keyed_by_its_gb_2312_form(self):
        class ToGB:
            def lookup(self, code):
                return {0xA4A4: 0xD6D0, 0xB0EA: 0xB9FA}.get(code)   # 中 國 -> 中 国

        v = self.vocab({"中国": 1, "中": 50, "国": 50, "国中": 2})
        d = parse.Direction(BIG5, ToGB(), {}, v, key_table=ToGB())
        self.assertEqual(parse.divide(d, "中國".encode("big5")), [(0, 2)])
        # a character without a GB 2312 form is a word alone: no 国|X|中 word
        self.assertEqual(parse.divide(d, "國丁中".encode("big5")), [(0, 1), (1, 2), (2, 3)])
        self.assertEqual(parse.convert(d, "中國".encode("big5")), gb("中国"))


class Format(unittest.TestCase):
    def check(self, body, src=GB, tgt=BIG5):
        words.validate("halvetgb.wrd", src, tgt, b"# comment\n\n" + body)

    def test_good_lines_pass(self):
        self.check("复杂".encode("gb2312") + b"\t" + "複雜".encode("big5") + b"\n")

    def test_each_fault_is_refused(self):
        a, b = "复杂".encode("gb2312"), "複雜".encode("big5")
        for body in [a + b"\t" + b + b"\r\n",                 # CR
                     a + b + b"\n",                           # no TAB
                     a + b"\t" + b[:2] + b"\n",               # lengths differ
                     a[:2] + b"\t" + b[:2] + b"\n",           # one character
                     a + b"\tx" + b[1:] + b"\n",              # single byte
                     a + b"\t" + b + b"\n" + a + b"\t" + b + b"\n",   # twice
                     a * 9 + b"\t" + b * 9 + b"\n"]:          # 18 characters
            with self.subTest(body=body):
                with self.assertRaises(TableError):
                    self.check(body)


if __name__ == "__main__":
    unittest.main()
