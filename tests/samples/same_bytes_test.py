#!/usr/bin/env python3
"""The shipped samples converted in all ten directions give, on the machine
the program was built for, the very bytes that the x86-64 program gives.

The x86-64 results are committed in expected/, one file a sample and
direction (<sample>.<from>-<to>), with the IBM 555 form of each sample that
the x86-64 program made from its Big5 form (<sample>.ibm.txt), the input of
the two directions out of IBM 555. A wrong byte order anywhere (the pair
numbering, the loader, the IBM 555 arithmetic) changes some of these bytes.
Each sample goes through once as it is, which the character loop converts,
and once repeated past several stream buffers, which the block loop with its
table of pairs converts: the result must be the x86-64 one as often. The
repeated samples go through every build of the block loop that runs here
too, each forced by the program that takes a build by name
(HALVETOR_FORCED_BUILD_PROGRAM, bench/forced_build_main.cpp), so that the
portable build meets them on x86-64 as well as the build it chooses.

Usage: same_bytes_test.py             compare (through ctest)
       same_bytes_test.py --write     renew expected/ with build/halvetor on
                                      x86-64 (after a table changes)
"""

import glob
import os
import sys
import unittest

from halvetor_support import program, runner

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "expected")
EXAMPLES = os.path.join(program.SOURCE_DIR, "examples")

DIRECTIONS = (("gb", "big"), ("gb", "ibm"), ("gb", "jis"),
              ("big", "gb"), ("big", "ibm"), ("big", "jis"),
              ("jis", "gb"), ("jis", "big"),
              ("ibm", "big"), ("ibm", "gb"))

# Copies of a sample that reach well past the first few thousand characters
# (converted one at a time) and over several 256 KiB buffers. Every sample
# ends with a line feed, so its copies convert one by one.
REPEATS = 8000

RENEW = "renew them with: PYTHONPATH=tests/support python3 tests/samples/same_bytes_test.py --write"


def sample_names():
    return sorted(os.path.basename(path)[:-len(".gb.txt")]
                  for path in glob.glob(os.path.join(EXAMPLES, "*.gb.txt")))


def input_path(name, word):
    if word == "ibm":
        return os.path.join(EXPECTED, name + ".ibm.txt")
    return os.path.join(EXAMPLES, "%s.%s.txt" % (name, word))


def expected_path(name, source, target):
    return os.path.join(EXPECTED, "%s.%s-%s" % (name, source, target))


def read(path):
    with open(path, "rb") as f:
        return f.read()


# Empty where the tree has the program alone (the three-line build).
FORCED_BUILD_PROGRAM = os.environ.get("HALVETOR_FORCED_BUILD_PROGRAM", "")


def convert(source, target, data, build=None):
    """The program's output for the bytes on standard input, through the
    build of the block loop named, or the one the program chooses; a run
    that says anything or fails is no result."""
    words = ["-" + source, "-", "-" + target, "-"]
    if build is None:
        command = program.command(args=words)
    else:
        command = program.command(FORCED_BUILD_PROGRAM, [build] + words)
    done = program.run(command, data, env=program.clean_environment())
    if done.returncode != 0 or done.stderr:
        raise AssertionError("-%s to -%s%s: status %d, %r" % (
            source, target, "" if build is None else ", %s build" % build, done.returncode,
            done.stderr))
    return done.stdout


def builds_that_run_here():
    """The names of the builds of the block loop that this processor runs;
    none where the tree has no program to force one."""
    if not FORCED_BUILD_PROGRAM:
        return []
    done = program.run(program.command(FORCED_BUILD_PROGRAM, ["-builds"]))
    if done.returncode != 0:
        raise AssertionError("%s -builds: status %d, %r" % (FORCED_BUILD_PROGRAM, done.returncode,
                                                          done.stderr))
    return done.stdout.decode().splitlines()[0].split()


class SameBytes(unittest.TestCase):

    def test_every_sample_in_every_direction(self):
        names = sample_names()
        self.assertTrue(names, "no samples in examples/")
        for name in names:
            for source, target in DIRECTIONS:
                with self.subTest(sample=name, source=source, target=target):
                    expected = expected_path(name, source, target)
                    self.assertTrue(os.path.exists(expected), "%s is missing: %s" % (expected,
                                                                                     RENEW))
                    text = read(input_path(name, source))
                    self.assertTrue(text.endswith(b"\n"))
                    for repeats in (1, REPEATS):
                        got = convert(source, target, text * repeats)
                        self.assertTrue(got == read(expected) * repeats,
                                        "%d copies: differ from the x86-64 result (after a "
                                        "deliberate table change, %s)" % (repeats, RENEW))

    def test_every_build_of_the_block_loop_gives_the_same_bytes(self):
        builds = builds_that_run_here()
        if not builds:
            self.skipTest("no program here that forces a build of the block loop")
        self.assertIn("portable", builds)
        for build in builds:
            for name in sample_names():
                for source, target in DIRECTIONS:
                    with self.subTest(build=build, sample=name, source=source, target=target):
                        text = read(input_path(name, source)) * REPEATS
                        got = convert(source, target, text, build)
                        self.assertTrue(got == read(expected_path(name, source, target)) * REPEATS,
                                        "%s build: differs from the x86-64 result" % build)


def write_expected():
    """Renews expected/ with the native program: first the IBM 555 inputs
    from the Big5 samples, then every direction."""
    if program.RUNNER:
        sys.exit("--write takes the x86-64 program itself, not one under a runner")
    os.makedirs(EXPECTED, exist_ok=True)
    for name in sample_names():
        ibm = convert("big", "ibm", read(input_path(name, "big")))
        with open(input_path(name, "ibm"), "wb") as f:
            f.write(ibm)
        for source, target in DIRECTIONS:
            with open(expected_path(name, source, target), "wb") as f:
                f.write(convert(source, target, read(input_path(name, source))))


if __name__ == "__main__":
    if sys.argv[1:] == ["--write"]:
        write_expected()
    else:
        runner.main()
