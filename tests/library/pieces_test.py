#!/usr/bin/env python3
"""The library's bytes against the program's, in every direction, with the
words off and on and with three substitutes, over inputs cut into pieces.

This driver makes a varied input per source coding (the shipped samples,
every kind of line end, 0x1A in the middle, lead bytes before line feeds and
at the end, JIS EUC's single shifts with half-width katakana and their
marks, long runs of pairs, the words of the word files whole and cut short),
has the program convert each with the case's settings (HALVWORDS,
HALVMISSDEF or the target coding's own variable), and hands the inputs and
the program's outputs to the C program pieces_test.c
(HALVETOR_PIECES_TEST), which converts them through the library in pieces.
The inputs are the same in every run; HALVETOR_PIECES_SEED (default 1)
changes the cuts of the random pieces.
"""

import concurrent.futures
import os
import random
import unittest

from halvetor_support import program, runner, sandbox

PIECES_TEST = os.environ.get("HALVETOR_PIECES_TEST", "")
EXAMPLES = os.path.join(program.SOURCE_DIR, "examples")
SAMPLES_EXPECTED = os.path.join(program.SOURCE_DIR, "tests", "samples", "expected")
DATA = os.path.join(program.SOURCE_DIR, "data")

DIRECTIONS = (("gb", "big"), ("gb", "ibm"), ("gb", "jis"),
              ("big", "gb"), ("big", "ibm"), ("big", "jis"),
              ("jis", "gb"), ("jis", "big"),
              ("ibm", "big"), ("ibm", "gb"))

# The substitute variable of each target coding.
TARGET_VARIABLE = {"jis": "HALVJISEUC", "big": "HALVBIG5", "gb": "HALVGB2312", "ibm": "HALVIBM555"}

# Each case's substitute: the default; two line feeds, the widest there is
# (each written as CR LF), for every coding through HALVMISSDEF; a named one
# through the target's own variable.
SUBSTITUTES = ((None, None), (b"\n\n", "HALVMISSDEF"), (b"black_box", "target"))

# The word files whose source side each coding is.
WORD_FILES = {"gb": ("halvetgb.wrd", "halvetgj.wrd"), "big": ("halvetbg.wrd", "halvetbj.wrd"),
              "jis": ("halvetjg.wrd", "halvetjb.wrd")}

BIG5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
IBM_TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
# Half-width katakana that take a voiced or semi-voiced mark (U, KA..TO, HA..HO).
MARKED_KATAKANA = [0xB3] + list(range(0xB6, 0xC5)) + list(range(0xCA, 0xCF))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def words_of(coding):
    """The source side of every word of the coding's word files."""
    words = []
    for name in WORD_FILES.get(coding, ()):
        for line in read(os.path.join(DATA, name)).split(b"\n"):
            if line and not line.startswith(b"#") and b"\t" in line:
                words.append(line.split(b"\t")[0].replace(b"\r", b""))
    return words


def grid_pair(coding, rng):
    if coding == "big":
        return bytes((rng.randint(0xA1, 0xF9), rng.choice(BIG5_TRAILS)))
    if coding == "ibm":
        return bytes((rng.randint(0x89, 0xFC), rng.choice(IBM_TRAILS)))
    return bytes((rng.randint(0xA1, 0xFE), rng.randint(0xA1, 0xFE)))


def lead_byte(coding, rng):
    return bytes((rng.randint(0x89 if coding == "ibm" else 0xA0, 0xFF),))


def single_shift(rng):
    """A JIS EUC single shift and what follows it, sound or broken."""
    kind = rng.randrange(7)
    if kind == 0:
        return b"\x8e" + bytes((rng.randint(0xA1, 0xDF),))
    if kind == 1:
        return b"\x8e" + bytes((rng.choice(MARKED_KATAKANA),)) + rng.choice((b"\x8e\xde", b"\x8e\xdf"))
    if kind == 2:
        # A katakana that takes marks, a shift and then no mark.
        return b"\x8e" + bytes((rng.choice(MARKED_KATAKANA),)) + b"\x8e" + rng.choice(
            (b"\xb1", b"\n", b"a", b"\x8e\xb6"))
    if kind == 3:
        return b"\x8f" + bytes((rng.randint(0xA1, 0xFE), rng.randint(0xA1, 0xFE)))
    if kind == 4:
        return b"\x8f" + rng.choice((b"\xa1a", b"\n", b"\x8f\xa1\xa1", b"\xa1\n"))
    if kind == 5:
        return b"\x8e" + rng.choice((b"\n", b"\r\n", b"a", b"\x8e", b"\xe0", b"\xa1\xa1"))
    return b"\x8e\xde"


def mixed(coding, size, rng, words):
    """About `size` bytes of text of the coding in short stretches of every kind."""
    parts = []
    length = 0
    while length < size:
        kind = rng.randrange(14 if coding == "jis" else 12)
        if kind == 0:
            part = bytes(rng.choice(b"abcdefghij .,;:0123456789") for _ in range(rng.randint(1, 12)))
        elif kind == 1:
            part = b"\r\n"
        elif kind == 2:
            part = b"\r" + bytes((rng.choice(b"xyz\r"),))
        elif kind == 3:
            part = b"\n"
        elif kind == 4:
            part = lead_byte(coding, rng) + rng.choice((b"\n", b"\r\n"))
        elif kind == 5:
            part = bytes((rng.randint(0x80, 0x88 if coding == "ibm" else 0x9F),))
        elif kind == 6:
            part = b"".join(grid_pair(coding, rng) for _ in range(rng.randint(1, 30)))
        elif kind in (7, 8) and words:
            part = rng.choice(words)
        elif kind == 9 and words:
            # A word cut short, then something that is no character of it.
            word = rng.choice(words)
            part = word[:2 * rng.randint(1, max(1, len(word) // 2 - 1))] + rng.choice((b"a", b"\n", b""))
        elif kind == 10:
            part = bytes((rng.choice((0x00, 0x09, 0x7F, 0xA0, 0xFF)),))
        elif kind == 11:
            part = lead_byte(coding, rng) + grid_pair(coding, rng)[1:]
        else:
            part = single_shift(rng)
        parts.append(part)
        length += len(part)
    return b"".join(parts)


def samples(coding):
    if coding == "ibm":
        names = sorted(n for n in os.listdir(SAMPLES_EXPECTED) if n.endswith(".ibm.txt"))
        return b"".join(read(os.path.join(SAMPLES_EXPECTED, n)) for n in names)
    names = sorted(n for n in os.listdir(EXAMPLES) if n.endswith("." + coding + ".txt"))
    return b"".join(read(os.path.join(EXAMPLES, n)) for n in names)


def text_of(coding, rng, words):
    """The main input of a coding: samples, short stretches (past the few
    thousand characters converted one at a time), a long run of pairs, more
    short stretches, and a tail the coding leaves undecided at the end."""
    run = b"".join(grid_pair(coding, rng) for _ in range(12000))
    body = samples(coding) + mixed(coding, 24000, rng, words) + run + mixed(coding, 16000, rng, words)
    tail = b"\x8e\xb6\x8e" if coding == "jis" else lead_byte(coding, rng)
    return body + tail


def ended(text):
    """The text with a 0x1A in its middle, and more text after it."""
    middle = len(text) // 2
    return text[:middle] + b"\x1a" + text[middle:middle + 3000] + b"\x1a" + text[:100]


def program_run(source, target, words, substitute, variable, input_name, output_name, cwd):
    env = program.clean_environment(HALVWORDS="on" if words else "off")
    if substitute is not None:
        env[TARGET_VARIABLE[target] if variable == "target" else variable] = substitute
    done = program.run(program.command(args=["-" + source, input_name, "-" + target, output_name]),
                       env=env, cwd=cwd)
    # A text that goes on after its 0x1A is converted up to it, and the
    # program says so.
    if done.returncode == 0 and b": Input ended at a byte 0x1A at offset " in done.stderr:
        return
        raise AssertionError("the program, -%s to -%s: status %d, %r" % (
            source, target, done.returncode, done.stderr))


class LibraryAgainstProgram(unittest.TestCase):

    def test_every_direction_in_pieces(self):
        self.assertTrue(PIECES_TEST, "HALVETOR_PIECES_TEST names no test program")
        work = sandbox.real_temp_dir(self, "halvetor-library-")
        rng = random.Random(20)
        inputs = {}
        for coding in ("gb", "big", "jis"):
            inputs[coding] = text_of(coding, rng, words_of(coding))
        # IBM 555 text: the Big5 text (its words included) as the program
        # converts it, with IBM 555's own stretches after it.
        with open(os.path.join(work, "big-to-ibm.txt"), "wb") as f:
            f.write(inputs["big"])
        program_run("big", "ibm", False, None, None, "big-to-ibm.txt", "ibm-base.txt", work)
        ibm = read(os.path.join(work, "ibm-base.txt")).replace(b"\r", b"")
        inputs["ibm"] = ibm + mixed("ibm", 16000, rng, []) + lead_byte("ibm", rng)
        for coding, text in inputs.items():
            for kind, data in (("text", text), ("ended", ended(text))):
                with open(os.path.join(work, "%s-%s.in" % (coding, kind)), "wb") as f:
                    f.write(data)

        cases = []
        for source, target in DIRECTIONS:
            for kind in ("text", "ended"):
                for words in (0, 1):
                    for substitute, variable in (SUBSTITUTES if kind == "text" else SUBSTITUTES[:1]):
                        name = "%s-%s-%s-w%d-s%d" % (source, target, kind, words, len(cases))
                        cases.append((source, target, words, substitute, variable,
                                      "%s-%s.in" % (source, kind), name + ".out"))
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for done in [pool.submit(program_run, s, t, w, sub, var, i, o, work)
                         for s, t, w, sub, var, i, o in cases]:
                done.result()
        with open(os.path.join(work, "cases.txt"), "w") as f:
            for source, target, words, substitute, _, input_name, output_name in cases:
                f.write("-%s -%s %d %s %s %s\n" % (source, target, words,
                                                   substitute.hex() if substitute else "-",
                                                   input_name, output_name))

        tables = program.spelling(os.path.dirname(program.PROGRAM))
        seed = os.environ.get("HALVETOR_PIECES_SEED", "1")
        done = program.run(program.command(PIECES_TEST, [tables, "cases.txt", seed]), cwd=work,
                           env=dict(os.environ))
        output = (done.stdout + done.stderr).decode(errors="replace")
        print(output)
        self.assertEqual(done.returncode, 0, output[-6000:])


if __name__ == "__main__":
    runner.main()
