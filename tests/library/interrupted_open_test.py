#!/usr/bin/env python3
"""The library opens its tables and word files again where a signal
interrupted the open (EINTR), as the program opens its own: under strace,
every other open in the tables' directory fails so, the directory's own
included, and the converters read their files all the same and convert as
the program does.

The C program is pieces_test.c (HALVETOR_PIECES_TEST), given one case per
direction of GB 2312 and Big5, words off and on; the program's output is
what each must give.
"""

import os
import shutil
import subprocess
import unittest

import sample_cases
from halvetor_support import program, runner, sandbox

PIECES_TEST = os.environ.get("HALVETOR_PIECES_TEST", "")
CASES = (("gb", "big", 0), ("gb", "big", 1), ("big", "gb", 1))


def strace_reason():
    """Why strace cannot inject failures here, or None where it can."""
    if program.RUNNER:
        return "strace sees the emulator's calls, not the program's"
    if shutil.which("strace") is None:
        return "strace is not installed"
    probe = subprocess.run(["strace", "-o", "/dev/null", "true"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return "strace cannot trace here: %s" % probe.stderr.decode(errors="replace").strip()
    return None


class InterruptedOpen(unittest.TestCase):

    def test_tables_and_words_read_after_interrupted_opens(self):
        reason = strace_reason()
        if reason is not None:
            self.skipTest(reason)
        box = sandbox.Sandbox(prefix="halvetor_interrupted_")
        self.addCleanup(box.close)
        tables = os.path.join(box.dir, "tables")
        os.mkdir(tables)
        sample_cases.copy_pair_files(tables)
        failure = sample_cases.write_cases(box.dir, CASES)
        self.assertIsNone(failure)
        trace = os.path.join(box.dir, "trace.txt")
        done = program.run(
            ["strace", "-f", "-qq", "-o", trace, "-P", tables, "-e", "trace=openat",
             "-e", "inject=openat:error=EINTR:when=1+2", PIECES_TEST, tables, "cases.txt"],
            cwd=box.dir, env=dict(os.environ, **program.without_leak_checks()))
        output = (done.stdout + done.stderr).decode(errors="replace")
        self.assertEqual(done.returncode, 0, output[-6000:])
        # The failures were met: the directory and each file once at least.
        with open(trace, encoding="utf-8", errors="replace") as f:
            injected = [line for line in f if "EINTR" in line and "INJECTED" in line]
        self.assertTrue(any(".cod\"" in line for line in injected), injected)
        self.assertTrue(any(".wrd\"" in line for line in injected), injected)


if __name__ == "__main__":
    runner.main()
