"""Sentences where a word begins inside another, converted by the program
with HALVWORDS=on and the committed tables and word files, in both
directions between GB 2312 and Big5: the span each row names must appear in
the output. The rows are those of tests/words/: the misfires a reader found
(misfires_*.tsv: the word, the sentence, the span) and our own
(sentences_*.tsv: the sentence, the span, what it tries). A row whose
comment says "known miss:", and each of the reader's rows in KNOWN_MISSES,
is one the division still gets wrong, for the reason given there; it is
left out."""

import os
import unittest

from halvetor_support.program import SOURCE_DIR
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

WORDS_DIR = os.path.join(SOURCE_DIR, "tests", "words")
DATA_DIR = os.path.join(SOURCE_DIR, "data")

# (fixture, its columns of sentence and span, from, to, the codecs)
FIXTURES = [
    ("misfires_gb_big.tsv", 1, 2, "-gb", "-big", "gb2312", "big5"),
    ("sentences_gb_big.tsv", 0, 1, "-gb", "-big", "gb2312", "big5"),
    ("misfires_big_gb.tsv", 1, 2, "-big", "-gb", "big5", "gb2312"),
    ("sentences_big_gb.tsv", 0, 1, "-big", "-gb", "big5", "gb2312"),
]


# The reader's rows that the division still gets wrong, by their first
# column: an entry of the word file that is right in another sense.
KNOWN_MISSES = {
    ("misfires_gb_big.tsv", "烟禁"): "the entry 烟禁 (菸禁, a ban on smoking) over 断烟 'cut off smoke'",
    ("misfires_gb_big.tsv", "宁戚"): "the entry 宁戚 is the name 甯戚",
    ("misfires_gb_big.tsv", "百谷"): "the entry 百谷 (百穀, the hundred grains) over 百谷王",
    ("misfires_gb_big.tsv", "不系"): "the entry 不系 (不繫, as in 不系之舟)",
    ("misfires_big_gb.tsv", "於穆"): "the traditional-to-simplified phrase 於穆 keeps 於",
}


def rows(name, sentence_column, span_column):
    with open(os.path.join(WORDS_DIR, name), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            known_miss = (any(field.startswith("known miss:") for field in fields)
                          or (name, fields[0]) in KNOWN_MISSES)
            yield number, fields[sentence_column], fields[span_column], known_miss


def decoded(data, codec):
    # Big5 out of the program may hold the ETEN rows, which cp950 reads.
    try:
        return data.decode(codec)
    except UnicodeDecodeError:
        return data.decode("cp950" if codec == "big5" else codec, errors="replace")


class Sentences(unittest.TestCase):
    def test_each_span_comes_out_right_with_words_on(self):
        names = ["halvetgb.cod", "halvetgb.wrd", "halvetbg.cod", "halvetbg.wrd"]
        tables = {}
        for name in names:
            with open(os.path.join(DATA_DIR, name), "rb") as f:
                tables[name] = f.read()
        with Sandbox(tables) as box:
            for fixture, sentence_column, span_column, first, second, source, target in FIXTURES:
                lines = list(rows(fixture, sentence_column, span_column))
                self.assertTrue(lines, fixture + " holds no sentences")
                # One run for the whole fixture, a sentence a line.
                text = "".join(sentence + "\n" for _, sentence, _, _ in lines)
                done = box.run(first, "-", second, "-", stdin=text.encode(source),
                               env={"HALVWORDS": "on"})
                self.assertEqual((done.status, done.stderr), (0, b""), fixture)
                out = decoded(done.stdout, target).split("\r\n")
                for (number, sentence, span, known_miss), line in zip(lines, out):
                    if known_miss:
                        continue
                    with self.subTest(fixture=fixture, line=number):
                        self.assertIn(span, line, "%s gives %s" % (sentence, line))


if __name__ == "__main__":
    main()
