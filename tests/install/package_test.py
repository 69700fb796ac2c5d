"""The Debian package made by cpack -G DEB: what dpkg-deb lists in it, its
control fields, and the program run from the unpacked tree."""

import glob
import os
import re
import shutil
import tempfile
import unittest

import harness
from halvetor_support.codings import TABLE_FILES
from halvetor_support.program import BUILD_DIR, clean_environment, command, run, spelling
from halvetor_support.runner import main

package = None
work_dir = None


def setUpModule():
    global package, work_dir
    work_dir = os.path.realpath(tempfile.mkdtemp(prefix="halvetor-package-"))
    done = run([harness.CPACK, "-G", "DEB", "--config",
                os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", work_dir])
    if done.returncode != 0:
        raise RuntimeError("cpack failed:\n" + done.stdout.decode(errors="replace")
                           + done.stderr.decode(errors="replace"))
    found = glob.glob(os.path.join(work_dir, "*.deb"))
    if len(found) != 1:
        raise RuntimeError("cpack made no single .deb: %r" % found)
    package = found[0]


def tearDownModule():
    if work_dir is not None:
        shutil.rmtree(work_dir, ignore_errors=True)


def listing():
    """{path: (mode string, link target or None)} from dpkg-deb -c."""
    done = run(["dpkg-deb", "-c", package])
    assert done.returncode == 0, done.stderr
    entries = {}
    for line in done.stdout.decode().splitlines():
        fields = line.split(None, 5)
        name = fields[5]
        target = None
        if " -> " in name:
            name, target = name.split(" -> ", 1)
        entries[name] = (fields[0], target)
    return entries


class DebianPackage(unittest.TestCase):

    def test_lists_the_program_its_link_and_the_manual(self):
        entries = listing()
        cases = (
            ("./usr/lib/halvetor/halvetor", "-rwxr-xr-x", None),
            ("./usr/bin/halvetor", "lrwxrwxrwx", "../lib/halvetor/halvetor"),
            ("./usr/share/man/man1/halvetor.1", "-rw-r--r--", None),
        )
        for path, mode, target in cases:
            with self.subTest(path):
                self.assertIn(path, entries)
                self.assertEqual(entries[path], (mode, target))

    def test_holds_nothing_but_the_program_files(self):
        files = sorted(path for path, (mode, _) in listing().items() if not mode.startswith("d"))
        expected = sorted(["./usr/lib/halvetor/halvetor", "./usr/bin/halvetor",
                           "./usr/share/man/man1/halvetor.1"]
                          + ["./usr/lib/halvetor/" + name for name in harness.data_tables()])
        self.assertEqual(files, expected)

    def test_control_fields(self):
        done = run(["dpkg-deb", "-f", package, "Package", "Version"])
        self.assertEqual(done.returncode, 0, done.stderr)
        fields = dict(re.findall(r"^(\w+): (.*)$", done.stdout.decode(), re.M))
        self.assertEqual(fields, {"Package": "halvetor", "Version": "0.11"})

    def test_unpacked_program_runs_through_its_link(self):
        root = os.path.join(work_dir, "unpacked")
        done = run(["dpkg-deb", "-x", package, root])
        self.assertEqual(done.returncode, 0, done.stderr)
        program = os.path.join(root, "usr", "lib", "halvetor", "halvetor")
        done = run(command(os.path.join(root, "usr", "bin", "halvetor"), ["-version"]),
                   env=clean_environment())
        self.assertEqual((done.returncode, done.stdout),
                         (0, spelling(program).encode() + b": Halvetor Version 0.11\r\n"))


@unittest.skipUnless(harness.data_tables(),
                     "data/ holds no translation files yet: the six packaged files are not checked")
class DebianPackageTables(unittest.TestCase):

    def test_lists_the_six_files_beside_the_program(self):
        entries = listing()
        for name in TABLE_FILES:
            with self.subTest(name):
                self.assertEqual(entries.get("./usr/lib/halvetor/" + name), ("-rw-r--r--", None))


if __name__ == "__main__":
    main()
