"""unittest's main for the drivers CTest runs."""

import sys
import unittest

# The status CTest takes for a skipped test (SKIP_RETURN_CODE).
SKIPPED = 77


def main():
    """unittest.main, but a run in which every test was skipped exits 77, so
    that CTest shows it as skipped rather than passed."""
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A test of which only some subtests were skipped has run; only tests
    # skipped as a whole count.
    wholly_skipped = {test.id() for test, _ in result.skipped if not hasattr(test, "test_case")}
    if result.testsRun > 0 and len(wholly_skipped) == result.testsRun:
        sys.exit(SKIPPED)
    sys.exit(0)
