#!/usr/bin/env python3
"""Encodes the sample texts of examples/utf-8 into GB 2312, Big5 and JIS EUC
with Python's own codecs, independently of halvetor's tables.

    python3 examples/encode_examples.py           write examples/<name>.gb.txt, .big.txt, .jis.txt
    python3 examples/encode_examples.py --check   exit 1 when those differ from what it would write

Each sample is written by hand three times, in UTF-8: <name>.simplified.txt
(for GB 2312), <name>.traditional.txt (Big5) and <name>.japanese.txt (JIS EUC).
The three forms must say the same thing character for character, and each
character must be unambiguous, so that what a conversion ought to give is
plain: either one character that all three codings have, or a simplified
form that only GB 2312 has together with a traditional form, used also in
Japanese, that Big5 and JIS EUC have and GB 2312 has not."""

import glob
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = (("simplified", "gb", "gb2312"), ("traditional", "big", "big5"),
         ("japanese", "jis", "euc_jp"))


class SampleError(Exception):
    pass


def double_byte_in(character, codec):
    """Whether the codec's coding has the character as one double-byte code
    (for euc_jp: of JIS X 0208, not a three-byte JIS X 0212 code)."""
    try:
        code = character.encode(codec)
    except UnicodeEncodeError:
        return False
    return len(code) == 2 and code[0] >= 0xA1 and code[1] >= 0x40


def check_forms(name, texts):
    simplified, traditional, japanese = texts
    if not len(simplified) == len(traditional) == len(japanese):
        raise SampleError("%s: the three forms differ in length" % name)
    for place, (s, t, j) in enumerate(zip(simplified, traditional, japanese)):
        where = "%s: character %d (%s %s %s)" % (name, place, s, t, j)
        if s < "\x80":
            if not s == t == j:
                raise SampleError(where + ": single-byte characters differ")
        elif s == t == j:
            if not all(double_byte_in(s, codec) for _, _, codec in FORMS):
                raise SampleError(where + ": not in every coding")
        elif t == j and s != t:
            if not (double_byte_in(s, "gb2312") and not double_byte_in(s, "big5")
                    and not double_byte_in(s, "euc_jp")):
                raise SampleError(where + ": the simplified form is not GB 2312's alone")
            if not (double_byte_in(t, "big5") and double_byte_in(t, "euc_jp")
                    and not double_byte_in(t, "gb2312")):
                raise SampleError(where + ": the traditional form is not Big5's and JIS EUC's alone")
        else:
            raise SampleError(where + ": no unambiguous set of forms")


def encoded_samples():
    """{file name in examples/: bytes}"""
    files = {}
    for first in sorted(glob.glob(os.path.join(HERE, "utf-8", "*.simplified.txt"))):
        name = os.path.basename(first)[:-len(".simplified.txt")]
        texts = []
        for form, _, _ in FORMS:
            with open(os.path.join(HERE, "utf-8", "%s.%s.txt" % (name, form)),
                      encoding="utf-8", newline="") as f:
                texts.append(f.read())
        check_forms(name, texts)
        for (_, word, codec), text in zip(FORMS, texts):
            files["%s.%s.txt" % (name, word)] = text.encode(codec)
    return files


def main(argv):
    try:
        files = encoded_samples()
    except SampleError as error:
        print("encode_examples: " + str(error), file=sys.stderr)
        return 1
    check = argv[1:] == ["--check"]
    stale = []
    for name, data in files.items():
        path = os.path.join(HERE, name)
        if check:
            present = open(path, "rb").read() if os.path.exists(path) else None
            if present != data:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("encode_examples: out of date: %s; run python3 examples/encode_examples.py"
              % ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
