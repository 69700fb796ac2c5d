"""The Debian package made by cpack -G DEB: what dpkg-deb lists in it, its
control fields, the program run from the unpacked tree, what Debian's policy
asks of its files (changelog, copyright, compressed manual, stripped program)
and, where lintian is installed, lintian --pedantic."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
from halvetor_support.codings import TABLE_FILES, WORD_FILES
from halvetor_support.program import (BUILD_DIR, SOURCE_DIR, clean_environment, command, run,
                                      spelling)
from halvetor_support.runner import main

package = None
work_dir = None
unpacked = None

# The package's files besides the program, its link and the tables, under /usr.
DATA_FILES = ("share/man/man1/halvetor.1.gz",
              "share/bash-completion/completions/halvetor",
              "share/doc/halvetor/changelog.gz",
              "share/doc/halvetor/copyright",
              "share/lintian/overrides/halvetor")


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
    global unpacked
    unpacked = os.path.join(work_dir, "unpacked")
    done = run(["dpkg-deb", "-x", package, unpacked])
    if done.returncode != 0:
        raise RuntimeError("dpkg-deb -x failed:\n" + done.stderr.decode(errors="replace"))


def cache_value(name):
    """A variable of the build tree's CMake cache, or None."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        found = re.search(r"^%s:\w+=(.*)$" % re.escape(name), f.read(), re.M)
    return found.group(1) if found else None


def configured_maintainer():
    """HALVETOR_MAINTAINER as the build tree's cache holds it."""
    maintainer = cache_value("HALVETOR_MAINTAINER")
    assert maintainer, "no HALVETOR_MAINTAINER in the build tree's cache"
    return maintainer


def packaged(path):
    """The path of a packaged file (given under /usr) in the unpacked tree."""
    return os.path.join(unpacked, "usr", path)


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
        ) + tuple(("./usr/" + path, "-rw-r--r--", None) for path in DATA_FILES)
        for path, mode, target in cases:
            with self.subTest(path):
                self.assertIn(path, entries)
                self.assertEqual(entries[path], (mode, target))

    def test_holds_nothing_but_the_program_files(self):
        files = sorted(path for path, (mode, _) in listing().items() if not mode.startswith("d"))
        expected = sorted(["./usr/lib/halvetor/halvetor", "./usr/bin/halvetor"]
                          + ["./usr/" + path for path in DATA_FILES]
                          + ["./usr/lib/halvetor/" + name
                             for name in harness.data_tables() + harness.data_tables(".wrd")])
        self.assertEqual(files, expected)

    def test_control_fields(self):
        done = run(["dpkg-deb", "-f", package, "Package", "Version", "Maintainer"])
        self.assertEqual(done.returncode, 0, done.stderr)
        fields = dict(re.findall(r"^(\w+): (.*)$", done.stdout.decode(), re.M))
        self.assertEqual(fields, {"Package": "halvetor", "Version": "0.11",
                                  "Maintainer": configured_maintainer()})
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")

    def test_unpacked_program_runs_through_its_link(self):
        program = packaged("lib/halvetor/halvetor")
        done = run(command(packaged("bin/halvetor"), ["-version"]), env=clean_environment())
        self.assertEqual((done.returncode, done.stdout),
                         (0, spelling(program).encode() + b": Halvetor Version 0.11\r\n"))


def gzip_header(path):
    with open(path, "rb") as f:
        return f.read(10)


def copyright_paragraphs():
    """The packaged copyright file as a list of {field: value} paragraphs;
    continuation lines are kept, without their leading space."""
    with open(packaged("share/doc/halvetor/copyright"), encoding="utf-8") as f:
        text = f.read()
    paragraphs = []
    for block in text.strip("\n").split("\n\n"):
        fields, name = {}, None
        for line in block.split("\n"):
            if line.startswith(" "):
                fields[name].append(line[1:])
            else:
                name, _, value = line.partition(":")
                fields[name] = [value.strip()]
        paragraphs.append(fields)
    return paragraphs


def licence_text(paragraph):
    """A standalone licence paragraph's text, its "." lines empty again."""
    return "\n".join("" if line == "." else line for line in paragraph["License"][1:])


def extract_text(name, first_line):
    """A licence text of tools/extracts from the given line on, as the
    copyright format carries it: tabs expanded, no trailing blanks."""
    with open(os.path.join(SOURCE_DIR, "tools", "extracts", name), encoding="utf-8") as f:
        text = f.read()
    text = text[text.index(first_line):].replace("\t", " " * 8)
    return "\n".join(line.rstrip(" ") for line in text.split("\n")).strip("\n")


class DebianPolicy(unittest.TestCase):

    def test_compressed_files_are_gzip_9n_of_their_sources(self):
        for path, source in (("share/man/man1/halvetor.1.gz", "doc/halvetor.1"),
                             ("share/doc/halvetor/changelog.gz", "packaging/changelog")):
            with self.subTest(path):
                header = gzip_header(packaged(path))
                # Deflate, no stored name (flag 0x08), no time, best compression (2).
                self.assertEqual((header[:3], header[3] & 0x08, header[4:8], header[8]),
                                 (b"\x1f\x8b\x08", 0, b"\0\0\0\0", 2))
                self.assertEqual(harness.read_maybe_gzipped(packaged(path)),
                                 harness.read_source(source))

    def test_changelog_is_in_debian_format_for_this_version(self):
        lines = harness.read_source("packaging/changelog").decode("utf-8").split("\n")
        self.assertRegex(lines[0], r"^halvetor \(0\.11\) unstable; urgency=medium$")
        trailer = next(line for line in lines if line.startswith(" -- "))
        self.assertRegex(trailer, r"^ -- [^<>]+ <[^<>@\s]+@[^<>@\s]+>  "
                                  r"\w{3}, \d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4}$")

    def test_program_is_stripped(self):
        if not shutil.which("readelf"):
            self.skipTest("readelf is not installed")
        done = run(["readelf", "-S", "--wide", packaged("lib/halvetor/halvetor")])
        self.assertEqual(done.returncode, 0, done.stderr)
        sections = set(re.findall(r"\] (\.\S+)", done.stdout.decode()))
        self.assertIn(".text", sections)
        self.assertEqual(sections & {".symtab", ".strtab", ".comment", ".debug_info"}, set())

    def test_copyright_is_machine_readable_and_names_every_source(self):
        header, *paragraphs = copyright_paragraphs()
        self.assertEqual(header["Format"],
                         ["https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"])
        files = {p["Files"][0]: p["License"][0] for p in paragraphs if "Files" in p}
        self.assertEqual(files, {"*": "Apache-2.0",
                                 "data/*.cod data/*.wrd":
                                     "Apache-2.0 and Unicode-data and PSF-2.0 and Expat"})
        licences = {p["License"][0]: p for p in paragraphs if "Files" not in p}
        self.assertEqual(sorted(licences), ["Apache-2.0", "Expat", "PSF-2.0", "Unicode-data"])
        with open(os.path.join(harness.SOURCE_DIR, "tools", "extracts", "LICENSE.jieba.txt"),
                  encoding="utf-8") as f:
            jieba = f.read()
        self.assertIn("".join("\n " + line for line in licences["Expat"]["License"][1:]),
                      jieba.split("\nLicense: Expat", 3)[-1])
        self.assertIn("Permission is hereby granted", licence_text(licences["Expat"]))
        self.assertIn("/usr/share/common-licenses/Apache-2.0", licence_text(licences["Apache-2.0"]))
        for name, extract, first_line in (
                ("Unicode-data", "LICENSE.unicode-data.txt", "UNICODE, INC. LICENSE AGREEMENT"),
                ("PSF-2.0", "LICENSE.python.txt", "A. HISTORY OF THE SOFTWARE")):
            with self.subTest(name):
                self.assertEqual(licence_text(licences[name]), extract_text(extract, first_line))


class DebianLintian(unittest.TestCase):

    def test_lintian_reports_nothing_without_an_override(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed (apt-get install lintian)")
        if cache_value("HALVETOR_SANITIZE") in ("ON", "TRUE", "1"):
            self.skipTest("a sanitizer build's package is linked dynamically and not for shipping")
        # An override that matches nothing is itself reported (unused-override),
        # so a clean run also shows that each override is still needed.
        done = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                               package], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=600)
        output = done.stdout.decode(errors="replace")
        reported = [line for line in output.splitlines() if re.match(r"[EWIPX]: ", line)]
        self.assertEqual(reported, [], output + done.stderr.decode(errors="replace"))
        self.assertEqual(done.returncode, 0, output + done.stderr.decode(errors="replace"))


@unittest.skipUnless(harness.data_tables(),
                     "data/ holds no translation files yet: the six packaged files are not checked")
class DebianPackageTables(unittest.TestCase):

    def test_lists_the_six_files_beside_the_program(self):
        entries = listing()
        for name in TABLE_FILES + (WORD_FILES if harness.data_tables(".wrd") else ()):
            with self.subTest(name):
                self.assertEqual(entries.get("./usr/lib/halvetor/" + name), ("-rw-r--r--", None))


if __name__ == "__main__":
    main()
