"""Conversion by words, seen from the command line: the HALVWORDS switch and
its message, the word file each direction reads, and the faults of a word
file that cannot be had or breaks the format."""

import os
import unittest

from halvetor_support.codings import (big5_codes, ibm_555_code, numbered_record, numbered_table,
                                      row_94_codes)
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

GB = row_94_codes()
BIG5 = big5_codes()

# GB 2312 characters A, B, C, D and X, and the words AB, BCD, ABCD and CX,
# each target character a Big5 code of its own.
A, B, C, D, X = GB[1410:1415]
TARGETS = iter(BIG5[5000:5020])
WORDS = {source: b"".join(next(TARGETS) for _ in range(len(source) // 2))
         for source in (A + B, B + C + D, A + B + C + D, C + X)}
WORD_FILE = b"".join(source + b"\t" + target + b"\n" for source, target in WORDS.items())
TABLE = numbered_table(len(GB))


def by_table(*characters):
    """What the table alone writes for the GB 2312 characters."""
    return b"".join(numbered_record(GB.index(c) + 1) for c in characters)


# Input, and what the words make of it: the longest word at each character.
PARSES = [
    (A + B + C + D, WORDS[A + B + C + D]),
    (A + B + C + X, WORDS[A + B] + WORDS[C + X]),
    (A + B + C, WORDS[A + B] + by_table(C)),
    (B + C + D + C + X, WORDS[B + C + D] + WORDS[C + X]),
    (A + b"\n" + B + C + D, by_table(A) + b"\r\n" + WORDS[B + C + D]),
    (A + b"\r" + B, WORDS[A + B]),
    (X + A + b"\x1a" + B, by_table(X, A)),
]

MESSAGE = 'Your environment variable "HALVWORDS" is\nnot correct. It should be "on" or "off".\n'


def sandbox(words=WORD_FILE, **more):
    files = {"halvetgb.cod": TABLE, **more}
    if words is not None:
        files["halvetgb.wrd"] = words
    return Sandbox(files)


class Switch(unittest.TestCase):
    def test_on_converts_by_words(self):
        with sandbox() as box:
            for text, expected in PARSES:
                with self.subTest(text=text):
                    result = box.convert("-gb", "-big", text, env={"HALVWORDS": "on"})
                    self.assertEqual((result.status, result.stdout, result.stderr),
                                     (0, expected, b""))

    def test_unset_empty_and_off_use_the_tables_alone_and_read_no_word_file(self):
        text = b"".join(t for t, _ in PARSES)
        settings = [{}, {"HALVWORDS": ""}, {"HALVWORDS": "off"}]
        with sandbox(words=None) as plain, sandbox(words=b"broken\n") as broken:
            alone = plain.convert("-gb", "-big", text)
            self.assertEqual(alone.status, 0)
            for env in settings:
                for box in (plain, broken):
                    with self.subTest(env=env, words=box is broken):
                        self.assertEqual(box.convert("-gb", "-big", text, env=env).stdout,
                                         alone.stdout)

    def test_other_values_end_every_run_before_the_arguments(self):
        runs = [["-version"], ["-help"], [], ["-gb", "missing.txt", "-big", "out.txt"],
                ["-gb", "-", "-big", "-"]]
        with sandbox() as box:
            for value in ["ON", "Off", "yes", "1", "on ", " off", "onoff"]:
                for args in runs:
                    with self.subTest(value=value, args=args):
                        result = box.run(*args, stdin=A + B, env={"HALVWORDS": value})
                        self.assertEqual((result.status, result.stdout, result.stderr),
                                         (1, b"", box.message(MESSAGE)))
                        self.assertFalse(box.exists("out.txt"))

    def test_a_wrong_substitute_setting_gives_its_own_message_alone(self):
        with sandbox() as box:
            result = box.run("-version", env={"HALVWORDS": "wrong", "HALVBIG5": "x"})
            self.assertEqual(result.status, 1)
            self.assertTrue(result.stderr.startswith(box.message(
                'Your environment variables "HALVMISSDEF" or "HALVBIG5" are\nnot correct.\n')))
            self.assertNotIn(b"HALVWORDS", result.stderr)


# Each direction with words, the word file it reads and its source text;
# the word is that file's first two source characters into two target
# characters. For IBM 555 text the words are Big5 ones, reached by the
# arithmetic, and into IBM 555 the Big5 target is written by it.
B5A, B5B = BIG5[5000], BIG5[5001]
GBA, GBB = GB[1410], GB[1411]
IBM_A, IBM_B = (ibm_555_code(n) for n in (5000 + 1 + 93, 5001 + 1 + 93))
DIRECTIONS = [
    ("-gb", "-big", "halvetgb", GBA + GBB, GBA + GBB + b"\t" + B5B + B5A, B5B + B5A),
    ("-gb", "-ibm", "halvetgb", GBA + GBB, GBA + GBB + b"\t" + B5B + B5A, IBM_B + IBM_A),
    ("-gb", "-jis", "halvetgj", GBA + GBB, GBA + GBB + b"\t" + GBB + GBA, GBB + GBA),
    ("-big", "-gb", "halvetbg", B5A + B5B, B5A + B5B + b"\t" + GBB + GBA, GBB + GBA),
    ("-big", "-jis", "halvetbj", B5A + B5B, B5A + B5B + b"\t" + GBB + GBA, GBB + GBA),
    ("-jis", "-gb", "halvetjg", GBA + GBB, GBA + GBB + b"\t" + GBB + GBA, GBB + GBA),
    ("-jis", "-big", "halvetjb", GBA + GBB, GBA + GBB + b"\t" + B5B + B5A, B5B + B5A),
    ("-ibm", "-gb", "halvetbg", IBM_A + IBM_B, B5A + B5B + b"\t" + GBB + GBA, GBB + GBA),
]


class WordFiles(unittest.TestCase):
    def test_each_direction_reads_the_word_file_of_its_table(self):
        for source, target, name, text, line, expected in DIRECTIONS:
            with self.subTest(source=source, target=target):
                with Sandbox({name + ".cod": numbered_table(14758), name + ".wrd": line}) as box:
                    result = box.convert(source, target, text + b"\n", env={"HALVWORDS": "on"})
                    self.assertEqual((result.status, result.stdout, result.stderr),
                                     (0, expected + b"\r\n", b""))

    def test_big5_and_ibm_555_take_no_words(self):
        with Sandbox() as box:
            for source, target in [("-big", "-ibm"), ("-ibm", "-big")]:
                text = (B5A + B5B if source == "-big" else IBM_A + IBM_B) + b"\n"
                with self.subTest(source=source):
                    on = box.convert(source, target, text, env={"HALVWORDS": "on"})
                    off = box.convert(source, target, text)
                    self.assertEqual((on.status, on.stdout, on.stderr), (0, off.stdout, b""))

    def test_a_word_file_that_cannot_be_opened(self):
        for words in [None, "directory"]:
            with self.subTest(words=words), sandbox(words=None) as box:
                if words == "directory":
                    os.mkdir(box.path("halvetgb.wrd"))
                result = box.run("-gb", "-", "-big", "out.txt", stdin=A + B,
                                 env={"HALVWORDS": "on"})
                self.assertEqual((result.status, result.stdout, result.stderr),
                                 (1, b"", box.message('Couldn\'t open word file "%s"\n'
                                                      % box.table_path("halvetgb.wrd"))))
                self.assertEqual(box.read("out.txt") if box.exists("out.txt") else b"", b"")

    def test_a_broken_line_ends_the_run_naming_its_number(self):
        good = A + B + b"\t" + WORDS[A + B]
        cases = [
            (b"# words\r\n\r\n" + good + b"\r\n" + A + b" " + B + b"\t" + WORDS[A + B] + b"\r\n",
             4, "single-byte character in a word"),
            (good + b"\n" + good + b"\n", 2, "word given twice"),
            (good + b"\n" + A + B + b"\t" + BIG5[0] + BIG5[1] + b"\n", 2, "word given twice"),
            (good + b"\n" + A + b"\t" + BIG5[0] + b"\n", 2, "word too short"),
            (A * 17 + b"\t" + BIG5[0] * 17, 1, "word too long"),
            (A + B + b"\t" + BIG5[0], 1, "words of different lengths"),
            (A + B + b"\t" + BIG5[0] + b"\xa4\x7f", 1, "code outside the grid"),
            (good + b"\n" + A + b"\n", 2, "words of different lengths"),
        ]
        for words, line, reason in cases:
            with self.subTest(reason=reason, line=line), sandbox(words=words) as box:
                result = box.run("-gb", "-", "-big", "out.txt", stdin=A + B,
                                 env={"HALVWORDS": "on"})
                expected = 'Word file "%s", line %d: %s\n' % (box.table_path("halvetgb.wrd"),
                                                              line, reason)
                self.assertEqual((result.status, result.stdout, result.stderr),
                                 (1, b"", box.message(expected.encode("utf-8"))))
                self.assertEqual(box.read("out.txt") if box.exists("out.txt") else b"", b"")

    def test_0x1a_ends_the_word_file(self):
        with sandbox(words=WORD_FILE + b"\x1abroken\n") as box:
            result = box.convert("-gb", "-big", A + B + C + D, env={"HALVWORDS": "on"})
            self.assertEqual((result.status, result.stdout, result.stderr),
                             (0, WORDS[A + B + C + D], b""))

    def test_a_word_file_larger_than_any_sound_one_is_refused(self):
        # 64 MiB is the limit: a file of that many bytes is read (comment
        # lines after its word), one byte more is refused before it is all
        # read, and so is a file that never ends.
        limit = 64 << 20
        good = A + B + b"\t" + WORDS[A + B] + b"\n"
        comments = b"#" * 1023 + b"\n"
        rest = limit - len(good)
        at_limit = good + comments * (rest // 1024) + b"#" * (rest % 1024 - 1) + b"\n"
        self.assertEqual(len(at_limit), limit)
        too_large = 'Word file "%s" is larger than 64 MiB, more than any word file holds\n'
        for label, words in [("at the limit", at_limit), ("a byte over", at_limit + b"\n"),
                             ("a CR over", at_limit + b"\r"), ("never ends", "/dev/zero")]:
            with self.subTest(label), sandbox(words=None) as box:
                if isinstance(words, bytes):
                    box.write("halvetgb.wrd", words)
                else:
                    os.symlink(words, box.path("halvetgb.wrd"))
                result = box.run("-gb", "-", "-big", "out.txt", stdin=A + B,
                                 env={"HALVWORDS": "on"})
                if words is at_limit:
                    self.assertEqual((result.status, result.stderr), (0, b""))
                    self.assertEqual(box.read("out.txt"), WORDS[A + B])
                else:
                    self.assertEqual((result.status, result.stdout, result.stderr),
                                     (1, b"", box.message(too_large % box.table_path("halvetgb.wrd"))))
                    self.assertFalse(box.exists("out.txt"))

    def test_output_never_overwrites_a_word_file(self):
        # Each of the six, whether words are on or not, and whichever
        # direction the run converts.
        names = [name for _, _, name, _, _, _ in DIRECTIONS]
        for name in dict.fromkeys(names):
            for env in [{}, {"HALVWORDS": "on"}]:
                with self.subTest(name, env=env), sandbox(**{name + ".wrd": WORD_FILE}) as box:
                    result = box.run("-gb", "-", "-big", name + ".wrd", stdin=A + B, env=env)
                    self.assertEqual((result.status, result.stderr), (1, box.message(
                        'Output would overwrite a word file: "%s.wrd"\n' % name)))
                    self.assertEqual(box.read(name + ".wrd"), WORD_FILE)


if __name__ == "__main__":
    main()
