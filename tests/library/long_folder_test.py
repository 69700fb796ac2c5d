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

import sample_cases
from halvetor_support import program, runner, sandbox

PIECES_TEST = os.environ.get("HALVETOR_PIECES_TEST", "")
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
        sample_cases.copy_pair_files(folder)
        failure = sample_cases.write_cases(box.dir, CASES)
        self.assertIsNone(failure)
        copy = os.path.join(folder, os.path.basename(PIECES_TEST))
        done = program.run(program.command(copy, ["-", "cases.txt"]), cwd=box.dir,
                           env=dict(os.environ))
        output = (done.stdout + done.stderr).decode(errors="replace")
        self.assertEqual(done.returncode, 0, output[-6000:])


if __name__ == "__main__":
    runner.main()
