#!/usr/bin/env python3
"""The first command of the README on a machine without GoogleTest: CMake
configures with GoogleTest hidden (CMAKE_DISABLE_FIND_PACKAGE_GTest=ON),
says in one line that the tests are off and how to get them, builds the
program alone, and the program converts the shipped sample.

Usage: without_gtest.py BUILD_DIR   (a build tree of its own, made anew)
"""

import os
import shutil
import subprocess
import sys
import unittest

SOURCE_DIR = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = None
TESTS_OFF = ("-- Tests are off: GoogleTest was not found "
             "(sudo apt-get install libgtest-dev, then run cmake again)")

configured = None
built = None


def run(command, **options):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          stdin=subprocess.DEVNULL, timeout=600, **options)


def setUpModule():
    global configured, built
    shutil.rmtree(BUILD_DIR, ignore_errors=True)
    configured = run(["cmake", "-S", SOURCE_DIR, "-B", BUILD_DIR,
                      "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"])
    if configured.returncode == 0:
        built = run(["cmake", "--build", BUILD_DIR, "-j", "4"])


class WithoutGoogleTest(unittest.TestCase):

    def test_configure_succeeds_and_says_once_that_the_tests_are_off(self):
        output = configured.stdout.decode(errors="replace")
        self.assertEqual(configured.returncode, 0, output)
        self.assertEqual(output.splitlines().count(TESTS_OFF), 1, output)
        self.assertNotIn("CMake Error", output)

    def test_builds_the_program_and_no_test(self):
        self.assertIsNotNone(built, "configure failed")
        self.assertEqual(built.returncode, 0, built.stdout.decode(errors="replace"))
        self.assertTrue(os.access(os.path.join(BUILD_DIR, "halvetor"), os.X_OK))
        made = {name for _, _, names in os.walk(BUILD_DIR) for name in names}
        for test_program in ("unit_tests", "stream_tests", "equivalence_tests",
                             "convert_fuzz_replay", "CTestTestfile.cmake"):
            with self.subTest(test_program):
                self.assertNotIn(test_program, made)

    def test_program_converts_the_sample_as_the_readme_shows(self):
        self.assertIsNotNone(built, "configure failed")
        sample = os.path.join(SOURCE_DIR, "examples", "tang_couplets")
        done = run([os.path.join(BUILD_DIR, "halvetor"), "-gb", sample + ".gb.txt", "-big", "-"],
                   env={key: value for key, value in os.environ.items()
                        if not key.startswith("HALV")})
        with open(sample + ".big.txt", "rb") as f:
            expected = f.read()
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(done.stdout, expected.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BUILD_DIR = os.path.realpath(sys.argv.pop(1))
    unittest.main(verbosity=2)
