#!/usr/bin/env python3
"""Unit tests of the measurement on human translations: which pairs count as
the same text in two forms, and how the characters converted otherwise are
counted."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_words  # noqa: E402
from tablegen.codings import BIG5  # noqa: E402
from tablegen.sources import load_inputs  # noqa: E402


class SameTextInTwoForms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.links = measure_words.form_links_of_the_dictionaries(load_inputs())

    def test_forms_count_and_other_words_do_not(self):
        cases = [
            ("复制文件", "複製文件", True),
            ("头发干了", "頭髮乾了", True),
            ("复制文件", "複製檔案", False),   # another word for "file"
            ("请您确认", "請你確認", False),   # the translator's own word
            ("复制", "複製了", False),         # another length
            ("abc", "abc", False),             # no Chinese character to count
        ]
        for simplified, traditional, want in cases:
            with self.subTest(simplified=simplified, traditional=traditional):
                self.assertEqual(measure_words.same_text_in_two_forms(
                    self.links, simplified, traditional), want)


class Misses(unittest.TestCase):
    def test_only_chinese_characters_are_counted(self):
        pairs = [("复制 a", "複製 a"), ("恢复。", "恢復。")]
        outputs = ["復製 b".encode("big5"), "恢復，".encode("big5")]
        count, missed, which = measure_words.misses(pairs, outputs, BIG5)
        self.assertEqual((count, missed), (4, 1))
        self.assertEqual(dict(which), {("复", "複", "復"): 1})

    def test_a_short_output_counts_its_missing_characters(self):
        count, missed, _ = measure_words.misses([("复制", "複製")], ["複".encode("big5")], BIG5)
        self.assertEqual((count, missed), (2, 1))


if __name__ == "__main__":
    unittest.main()
