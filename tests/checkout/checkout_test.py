#!/usr/bin/env python3
"""Files read as bytes come out of git byte for byte on every checkout: the
translation and word files, the encoded samples and the fuzz corpus, checked out as
git would with core.autocrlf=true (as on a Windows machine) and with
core.eol=crlf. Skipped outside a git checkout (a source tarball)."""

import glob
import os
import shutil
import subprocess
import unittest

from halvetor_support.program import SOURCE_DIR
from halvetor_support.runner import main

# Patterns of the files that must stay as they are; each must match some file.
KEPT = ("data/*.cod", "data/*.wrd", "examples/*.txt", "tests/fuzz/corpus/*/*")
SETTINGS = (("core.autocrlf", "true"), ("core.eol", "crlf"))


def git(*args, **options):
    return subprocess.run(["git", "-C", SOURCE_DIR] + list(args), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, **options)


def in_git_checkout():
    return bool(shutil.which("git")) and git("rev-parse", "--git-dir").returncode == 0


@unittest.skipUnless(in_git_checkout(), "not a git checkout")
class Checkout(unittest.TestCase):

    def test_files_read_as_bytes_keep_their_line_ends(self):
        for pattern in KEPT:
            paths = sorted(os.path.relpath(path, SOURCE_DIR)
                           for path in glob.glob(os.path.join(SOURCE_DIR, pattern)))
            self.assertTrue(paths, pattern)
            for path in paths:
                stored = git("cat-file", "blob", "HEAD:" + path)
                if stored.returncode != 0:
                    continue  # not committed yet
                for name, value in SETTINGS:
                    with self.subTest(path=path, setting=name):
                        checked_out = git("-c", "%s=%s" % (name, value), "cat-file", "--filters",
                                          "HEAD:" + path)
                        self.assertEqual(checked_out.returncode, 0, checked_out.stderr)
                        self.assertEqual(checked_out.stdout, stored.stdout)


if __name__ == "__main__":
    main()
