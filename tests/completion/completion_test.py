#!/usr/bin/env python3
"""The bash completion, sourced alone in a plain bash (no rc files, none of
the bash-completion package's helpers) and driven as bash drives it: with
COMP_WORDS and COMP_CWORD set, the function called, COMPREPLY read back."""

import os
import subprocess
import tempfile
import unittest

from halvetor_support.program import SOURCE_DIR
from halvetor_support.runner import main

COMPLETION = os.path.join(SOURCE_DIR, "completion", "halvetor.bash")

CODINGS = ["-gb", "-big", "-jis", "-ibm"]
FIRST_WORDS = CODINGS + ["-version", "-help"]
# The files of the scratch directory the completion runs in.
FILES = ["poem.gb.txt", "poem.big.txt", "with space.gb.txt", "sub/inner.txt"]
TOP_LEVEL = ["poem.big.txt", "poem.gb.txt", "sub", "with space.gb.txt"]


def bash(script, cwd, *arguments):
    """Runs a script in a plain bash that has sourced the completion."""
    return subprocess.run(
        ["bash", "--norc", "--noprofile", "-c", 'source "$0" || exit 9\n' + script,
         COMPLETION, *arguments],
        cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C"}, timeout=30)


class Completion(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="halvetor-completion-")
        for name in FILES:
            path = os.path.join(cls.scratch.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "w").close()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def complete(self, words, cword):
        """COMPREPLY for the words with the cursor in word number cword."""
        script = ("COMP_WORDS=(\"$@\"); COMP_CWORD=%d; _halvetor || exit\n"
                  "printf '%%s\\0' ${#COMPREPLY[@]} \"${COMPREPLY[@]}\"\n" % cword)
        done = bash(script, self.scratch.name, *words)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        count, *offered = done.stdout.decode().split("\0")[:-1]
        self.assertEqual(int(count), len(offered))
        return sorted(offered)

    def test_sourcing_alone_registers_the_function(self):
        done = bash("complete -p halvetor", self.scratch.name)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, b"complete -F _halvetor halvetor\n", b""))

    def test_words_offered_at_each_position(self):
        cases = (
            # (words, cursor word, what is offered)
            (["halvetor", ""], 1, FIRST_WORDS),
            (["halvetor", "-"], 1, FIRST_WORDS),
            (["halvetor", "-b"], 1, ["-big"]),
            (["halvetor", "-v"], 1, ["-version"]),
            (["halvetor", "-h"], 1, ["-help"]),
            (["halvetor", "-x"], 1, []),
            (["halvetor", "-g", "poem.gb.txt"], 1, ["-gb"]),
            (["halvetor", "-gb", ""], 2, TOP_LEVEL),
            (["halvetor", "-gb", "poem."], 2, ["poem.big.txt", "poem.gb.txt"]),
            (["halvetor", "-gb", "with"], 2, ["with space.gb.txt"]),
            (["halvetor", "-gb", "sub/"], 2, ["sub/inner.txt"]),
            (["halvetor", "-gb", "nothing-such"], 2, []),
            (["halvetor", "-gb", "poem.gb.txt", ""], 3, CODINGS),
            (["halvetor", "-gb", "poem.gb.txt", "-j"], 3, ["-jis"]),
            (["halvetor", "-gb", "poem.gb.txt", "-v"], 3, []),
            (["halvetor", "-gb", "poem.gb.txt", "-big", ""], 4, TOP_LEVEL),
            (["halvetor", "-gb", "poem.gb.txt", "-big", "poem.b"], 4, ["poem.big.txt"]),
            (["halvetor", "-gb", "poem.gb.txt", "-big", "out", ""], 5, []),
            (["halvetor", "-version", ""], 2, []),
            (["halvetor", "-help", "x", ""], 3, []),
        )
        for words, cword, expected in cases:
            with self.subTest(words=words, cword=cword):
                self.assertEqual(self.complete(words, cword), sorted(expected))


if __name__ == "__main__":
    main()
