"""The sample texts of examples/, converted among the codings by the built
program, against the forms written by hand and encoded by Python's codecs."""

import glob
import os
import shutil
import sys
import unittest

from halvetor_support.program import PROGRAM, SOURCE_DIR, clean_environment, command, run
from halvetor_support.runner import main
from harness import data_tables

EXAMPLES = os.path.join(SOURCE_DIR, "examples")
WORDS = ("gb", "big", "jis")


def samples():
    """{sample name: {coding word: bytes}} of the committed encoded samples."""
    found = {}
    for path in sorted(glob.glob(os.path.join(EXAMPLES, "*.gb.txt"))):
        name = os.path.basename(path)[:-len(".gb.txt")]
        found[name] = {}
        for word in WORDS:
            with open(os.path.join(EXAMPLES, "%s.%s.txt" % (name, word)), "rb") as f:
                found[name][word] = f.read()
    return found


def dos_text(data):
    """What halvetor writes for text with LF line ends."""
    return data.replace(b"\n", b"\r\n")


class EncodedSamples(unittest.TestCase):

    def test_committed_samples_are_those_the_script_makes(self):
        done = run([sys.executable, os.path.join(EXAMPLES, "encode_examples.py"), "--check"],
                   env=clean_environment(PYTHONDONTWRITEBYTECODE="1"))
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assertTrue(samples())


@unittest.skipUnless(data_tables(),
                     "data/ holds no translation files yet: the samples are not converted")
class ConvertedSamples(unittest.TestCase):

    def convert(self, source, target, data):
        done = run(command(PROGRAM, ["-" + source, "-", "-" + target, "-"]), data,
                   env=clean_environment())
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        return done.stdout

    def test_each_coding_into_each_other(self):
        for name, texts in samples().items():
            for source in WORDS:
                for target in WORDS:
                    if source == target:
                        continue
                    for line_ends, text in (("LF", texts[source]),
                                            ("CR LF", dos_text(texts[source]))):
                        with self.subTest(sample=name, source=source, target=target,
                                          line_ends=line_ends):
                            self.assertEqual(self.convert(source, target, text),
                                             dos_text(texts[target]))

    def test_through_ibm_555_and_back(self):
        for name, texts in samples().items():
            with self.subTest(sample=name):
                from_big_5 = self.convert("big", "ibm", texts["big"])
                # GB 2312 reaches IBM 555 through Big5: the same codes.
                self.assertEqual(self.convert("gb", "ibm", texts["gb"]), from_big_5)
                self.assertEqual(self.convert("ibm", "big", from_big_5), dos_text(texts["big"]))
                self.assertEqual(self.convert("ibm", "gb", from_big_5), dos_text(texts["gb"]))

    @unittest.skipUnless(shutil.which("iconv"), "iconv is not installed")
    def test_big_5_result_viewed_as_utf_8(self):
        # The README's first run: GB 2312 sample into Big5, shown through iconv.
        name = "tang_couplets"
        with open(os.path.join(EXAMPLES, "utf-8", name + ".traditional.txt"), "rb") as f:
            traditional = f.read()
        done = run(["sh", "-c", '"$@" -gb "$0" -big - | iconv -f BIG5 -t UTF-8',
                    os.path.join(EXAMPLES, name + ".gb.txt")] + command(PROGRAM),
                   env=clean_environment())
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, dos_text(traditional), b""))


if __name__ == "__main__":
    main()
