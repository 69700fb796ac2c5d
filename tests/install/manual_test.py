"""The manual page: clean under groff's warnings, rendered by man, and
naming every message the program really prints."""

import os
import re
import shutil
import subprocess
import unittest

import harness
from harness import run

MANUAL = os.path.join(harness.SOURCE_DIR, "doc", "halvetor.1")
PROGRAM = os.path.join(harness.BUILD_DIR, "halvetor")


def rendered_text():
    """The manual as plain text, with every run of white space made one blank
    (so that line breaks of the layout do not matter)."""
    done = run(["groff", "-man", "-Tascii", "-P-cbou", MANUAL])
    assert done.returncode == 0, done.stderr
    return " ".join(done.stdout.decode("ascii").replace("-\n", "-").split())


class ManualPage(unittest.TestCase):

    def test_groff_finds_nothing_to_warn_about(self):
        done = run(["groff", "-ww", "-man", "-z", MANUAL])
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))

    @unittest.skipUnless(shutil.which("man"), "man is not installed")
    def test_man_renders_it(self):
        done = run(["man", "-l", MANUAL], env=harness.clean_environment(MANWIDTH="80",
                                                                         MANPAGER="cat",
                                                                         PAGER="cat"))
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        text = done.stdout.decode()
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "TRANSLATION FILES", "ENVIRONMENT",
                        "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES"):
            with self.subTest(section):
                self.assertRegex(text, re.compile("^" + section + "$", re.M))


class ManualMessages(unittest.TestCase):
    """Each case provokes a message; the manual must hold its text, with the
    names in it written as the manual's placeholders."""

    def setUp(self):
        self.dir = harness.real_temp_dir(self)
        self.manual = rendered_text()

    def messages(self, command, env=None, stdin=b""):
        done = run(command, stdin, env=env or harness.clean_environment(), cwd=self.dir)
        return done.returncode, (done.stdout + done.stderr).decode("ascii")

    def assert_documented(self, output, replacements=()):
        for old, new in replacements:
            output = output.replace(old, new)
        # Messages are text: every line feed goes out as CR LF.
        self.assertTrue(output.endswith("\r\n"), repr(output))
        self.assertNotIn("\n", output.replace("\r\n", ""), repr(output))
        for line in output.split("\r\n"):
            if not line:
                continue
            with self.subTest(line):
                wanted = " ".join(line.split())
                self.assertTrue(wanted in self.manual, "the manual lacks: " + wanted)

    def test_messages_of_the_command_line(self):
        with open(os.path.join(self.dir, "in.txt"), "wb") as f:
            f.write(b"text\n")
        missing_dir_output = os.path.join(self.dir, "no such dir", "out.txt")
        cases = (
            ("version", ["-version"], 0, ()),
            ("help", ["-help"], 0, ()),
            ("wrong count", [], 1, ()),
            ("missing input", ["-gb", "absent.txt", "-big", "-"], 1, (("absent.txt", "name"),)),
            ("output dir missing", ["-gb", "in.txt", "-big", missing_dir_output], 1,
             ((missing_dir_output, "name"),)),
            ("same file", ["-gb", "in.txt", "-big", "in.txt"], 1, (("in.txt", "name"),)),
            ("unknown pair", ["-gb", "in.txt", "-gb", "out.txt"], 0, ()),
            ("full disk", ["-big", "in.txt", "-ibm", "/dev/full"], 1, (("/dev/full", "name"),)),
        )
        for name, arguments, status, replacements in cases:
            with self.subTest(name):
                returncode, output = self.messages([PROGRAM] + arguments)
                self.assertEqual(returncode, status, output)
                self.assertTrue(output)
                self.assert_documented(output.replace(PROGRAM + ": ", ""), replacements)

    def test_read_failure_on_standard_input(self):
        # A directory as standard input opens but cannot be read.
        fd = os.open(self.dir, os.O_RDONLY)
        try:
            done = subprocess.run([PROGRAM, "-big", "-", "-ibm", "-"], stdin=fd,
                                          stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE,
                                          env=harness.clean_environment(), timeout=60)
        finally:
            os.close(fd)
        self.assertEqual(done.returncode, 1)
        self.assert_documented(done.stderr.decode().replace(PROGRAM + ": ", ""),
                               (('"-"', '"name"'),))

    def test_missing_translation_file(self):
        lone = os.path.join(self.dir, "halvetor")
        shutil.copy(PROGRAM, lone)
        returncode, output = self.messages([lone, "-gb", "-", "-jis", "-"])
        self.assertEqual(returncode, 1)
        self.assert_documented(output.replace(lone + ": ", ""),
                               ((os.path.join(self.dir, "halvetgj.cod"), "path"),))

    def test_wrong_substitute_setting(self):
        returncode, output = self.messages(
            [PROGRAM, "-version"], env=harness.clean_environment(HALVMISSDEF="black_box",
                                                                 HALVGB2312="x"))
        self.assertEqual(returncode, 1)
        self.assert_documented(output.replace(PROGRAM + ": ", ""),
                               (('"HALVGB2312"', '"variable"'),))


if __name__ == "__main__":
    harness.main()
