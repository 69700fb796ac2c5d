"""Shared pieces of the install tests: where the build and the sources are,
running the program, and a runner that reports a wholly skipped test to
ctest as skipped (exit status 77) rather than as passed."""

import os
import subprocess
import sys
import tempfile
import unittest

SKIPPED = 77

SOURCE_DIR = os.path.realpath(os.environ.get(
    "HALVETOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")))
BUILD_DIR = os.path.realpath(os.environ.get("HALVETOR_BUILD_DIR",
                                            os.path.join(SOURCE_DIR, "build")))
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")

TABLE_NAMES = ("halvetgb.cod", "halvetgj.cod", "halvetbg.cod",
               "halvetbj.cod", "halvetjg.cod", "halvetjb.cod")


def data_tables():
    """The translation files in data/, by name."""
    data = os.path.join(SOURCE_DIR, "data")
    if not os.path.isdir(data):
        return []
    return sorted(name for name in os.listdir(data) if name.endswith(".cod"))


def real_temp_dir(test):
    """A temporary directory by its real path (the program names itself by
    its real path), removed after the test."""
    holder = tempfile.TemporaryDirectory(prefix="halvetor-install-")
    test.addCleanup(holder.cleanup)
    return os.path.realpath(holder.name)


def run(command, input_bytes=b"", env=None, cwd=None):
    """Runs a command with the given standard input (never the caller's)."""
    return subprocess.run(command, input=input_bytes, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, cwd=cwd, timeout=120)


def clean_environment(**extra):
    """The environment without substitute settings, so that the defaults hold."""
    env = {key: value for key, value in os.environ.items() if not key.startswith("HALV")}
    env.update(extra)
    return env


def main():
    """unittest.main, but a run in which every test was skipped exits 77."""
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun > 0 and len(result.skipped) == result.testsRun:
        sys.exit(SKIPPED)
    sys.exit(0)
