#!/usr/bin/env python3
"""On Windows: the library in a folder whose path is MAX_PATH units or more
finds its tables and word files beside itself (a converter opened with no
directory) and reads them, as the program in such a folder does. The DLL
and pieces_test.c's program (HALVETOR_PIECES_TEST, its DIRECTORY "-") are
copied there with the files of data/, and each case must give the
program's bytes.
"""

import os
import shutil
import unittest

from halvetor_support import program, runner, sandbox

PIECES_TEST = os.environ.get("HALVETOR_PIECES_TEST", "")
EXAMPLES = os.path.join(program.SOURCE_DIR, "examples")
DATA = os.path.join(program.SOURCE_DIR, "data")
CASES = (("gb", "big", 0), ("big", "gb", 1), ("jis", "gb", 0))
# Past MAX_PATH (260) in UTF-16 units, whatever the scratch folder's own path.
FOLDER_DEPTH = 3
FOLDER_NAME = "d" * 100


@unittest.skipUnless(program.UNDER_WINE, "the installed tables of other hosts are fixed at build")
class LongFolder(unittest.TestCase):

    def test_library_in_a_long_folder_reads_the_files_beside_it(self):
        box = sandbox.Sandbox(prefix="halvetor_long_folder_")
        self.addCleanup(box.close)
        folder = os.path.join(box.dir, *([FOLDER_NAME] * FOLDER_DEPTH))
        os.makedirs(folder)
        self.assertGreaterEqual(len(program.spelling(folder)), 260)
        here = os.path.dirname(PIECES_TEST)
        for name in os.listdir(here):
            if name.endswith((".exe", ".dll")):
                shutil.copy(os.path.join(here, name), folder)
        for name in os.listdir(DATA):
            if name.endswith((".cod", ".wrd")):
                shutil.copy(os.path.join(DATA, name), folder)
        lines = []
        for source, target, words in CASES:
            text = "east_gate.%s.txt" % source
            shutil.copy(os.path.join(EXAMPLES, text), box.dir)
            expected = "%s-%s-w%d.out" % (source, target, words)
            done = program.run(program.command(args=["-" + source, text, "-" + target, expected]),
                               env=program.clean_environment(HALVWORDS="on" if words else "off"),
                               cwd=box.dir)
            self.assertEqual(done.returncode, 0, done.stderr)
            lines.append("-%s -%s %d - %s %s\n" % (source, target, words, text, expected))
        with open(os.path.join(box.dir, "cases.txt"), "w") as f:
            f.writelines(lines)
        copy = os.path.join(folder, os.path.basename(PIECES_TEST))
        done = program.run(program.command(copy, ["-", "cases.txt"]), cwd=box.dir,
                           env=dict(os.environ))
        output = (done.stdout + done.stderr).decode(errors="replace")
        self.assertEqual(done.returncode, 0, output[-6000:])


if __name__ == "__main__":
    runner.main()
