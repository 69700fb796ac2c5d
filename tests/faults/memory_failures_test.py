#!/usr/bin/env python3
"""Memory that runs out, through a build of the program with a malloc that
fails after N calls: on Linux a dynamically linked build with the library
FAILING_MALLOC_LIBRARY names slipped under it (LD_PRELOAD); on Windows,
where the program is static, a build with the failing malloc linked in
(FAILING_MALLOC_LINKED_IN=1).

For every N from 0 up to the first run that succeeds, the run either gives
exactly what a run with memory gives, or prints the memory message with the
program's real path and ends with status 1; nothing else (no abort, no empty
prefix, no half-written output file).
"""

import os
import unittest

from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

MEMORY_FAILURE = "Couldn't get enough memory.\n"

# A run that needs more calls than this has gone wrong in another way.
MOST_CALLS = 200


class MemoryRunsOut(unittest.TestCase):
    def setUp(self):
        shim = os.environ.get("FAILING_MALLOC_LIBRARY")
        if shim:
            self.env = {"LD_PRELOAD": shim}
        elif os.environ.get("FAILING_MALLOC_LINKED_IN") == "1":
            self.env = {}
        else:
            self.skipTest("no failing malloc is named: run through ctest")
        self.box = Sandbox(prefix="halvetor_memory_")
        self.addCleanup(self.box.close)

    def run_with_calls(self, args, calls):
        """The run's result and its output file (None where none was made)."""
        env = dict(self.env)
        if calls is not None:
            env["FAILING_MALLOC_AFTER"] = str(calls)
        result = self.box.run(*args, stdin=None, env=env)
        written = None
        if self.box.exists("out.txt"):
            written = self.box.read("out.txt")
            os.remove(self.box.path("out.txt"))
        return result, written

    def test_every_number_of_calls_until_a_run_succeeds(self):
        box = self.box
        box.write("halvetgb.cod", b"\xb0\xda\n" * (94 * 94))
        small = box.write("small.txt", b"ab\xb0\xa1\r\n")
        large = box.write("large.txt", b"line of text \xb0\xa1\xb0\xa2\n" * 100000)
        out = box.path("out.txt")
        # Whether the run needs the heap: a table conversion does (the path of
        # its translation file), so its first calls must fail.
        cases = [
            ("table conversion", ["-gb", small, "-big", out], True),
            ("large file, helper threads", ["-gb", large, "-big", out], True),
            ("arithmetic conversion", ["-big", small, "-ibm", out], False),
            ("version line", ["-version"], False),
            ("wrong number of arguments", [], False),
        ]
        for label, args, needs_heap in cases:
            with self.subTest(label):
                expected, expected_written = self.run_with_calls(args, None)
                for calls in range(MOST_CALLS + 1):
                    result, written = self.run_with_calls(args, calls)
                    if (result.status, result.stdout, result.stderr, written) == (
                            expected.status, expected.stdout, expected.stderr,
                            expected_written):
                        if needs_heap:
                            self.assertGreater(calls, 0, "the failing malloc was not used")
                        break
                    after = "after %d calls" % calls
                    self.assertEqual((result.stderr, result.status),
                                     (box.message(MEMORY_FAILURE), 1), after)
                    self.assertEqual(result.stdout, b"", after)
                    self.assertIn(written, (None, b""), after)
                else:
                    self.fail("no run succeeded with up to %d calls" % MOST_CALLS)


if __name__ == "__main__":
    main()
