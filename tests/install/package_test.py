"""The Debian packages made by cpack -G DEB (halvetor, halvetor-data,
libhalvetor0, libhalvetor-dev): what dpkg-deb lists in each, their control
fields and control files, the program run from the unpacked tree, what
Debian's policy asks of their files (changelog, copyright, compressed
manuals, stripped program and libraries) and, where lintian is installed,
lintian --pedantic."""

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
import symbol_nodes
from install_test import cache_value, dynamic_symbols, exported_names, soname

# {package name: its .deb}, made once for the module.
packages = {}
work_dir = None
unpacked = None
PACKAGE_NAMES = ("halvetor", "halvetor-data", "libhalvetor0", "libhalvetor-dev")

# The files of each package besides the program, the tables and the
# libraries, under /usr.
DATA_FILES = {
    "halvetor": ("share/man/man1/halvetor.1.gz",
                 "share/bash-completion/completions/halvetor",
                 "share/lintian/overrides/halvetor"),
    "halvetor-data": ("share/lintian/overrides/halvetor-data",),
    "libhalvetor0": ("share/lintian/overrides/libhalvetor0",),
    "libhalvetor-dev": ("include/halvetor.h", "share/man/man3/halvetor.3.gz"),
}


def setUpModule():
    global work_dir, unpacked, cpack_output
    work_dir = os.path.realpath(tempfile.mkdtemp(prefix="halvetor-package-"))
    done = run([harness.CPACK, "-G", "DEB", "--config",
                os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", work_dir])
    if done.returncode != 0:
        raise RuntimeError("cpack failed:\n" + done.stdout.decode(errors="replace")
                           + done.stderr.decode(errors="replace"))
    cpack_output = (done.stdout + done.stderr).decode(errors="replace")
    for path in glob.glob(os.path.join(work_dir, "*.deb")):
        packages[os.path.basename(path).split("_", 1)[0]] = path
    if sorted(packages) != sorted(PACKAGE_NAMES):
        raise RuntimeError("cpack made %r, not one .deb of each of %r" % (packages, PACKAGE_NAMES))
    # All four unpacked into one tree, as dpkg installs them together.
    unpacked = os.path.join(work_dir, "unpacked")
    for package in packages.values():
        done = run(["dpkg-deb", "-x", package, unpacked])
        if done.returncode != 0:
            raise RuntimeError("dpkg-deb -x failed:\n" + done.stderr.decode(errors="replace"))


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


def listing(name):
    """{path: (mode string, link target or None)} of a package, from dpkg-deb -c."""
    done = run(["dpkg-deb", "-c", packages[name]])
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


def control_fields(name):
    done = run(["dpkg-deb", "-f", packages[name]])
    assert done.returncode == 0, done.stderr
    return dict(re.findall(r"^(\S+): (.*)$", done.stdout.decode(), re.M))


def control_files(name):
    """{name: bytes} of a package's control member, the control file aside."""
    target = os.path.join(work_dir, "control", name)
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    done = run(["dpkg-deb", "-e", packages[name], target])
    assert done.returncode == 0, done.stderr
    files = {}
    for entry in sorted(os.listdir(target)):
        with open(os.path.join(target, entry), "rb") as f:
            files[entry] = f.read()
    del files["control"]
    return files


def library_dir():
    """The packages' directory of libraries under /usr: Debian's for the
    target's triplet."""
    triplet = os.environ.get("HALVETOR_LIBRARY_ARCHITECTURE")
    return "lib/" + triplet if triplet else "lib"


def expected_files(name):
    """The files and links a package holds, as dpkg-deb lists them."""
    docs = ["share/doc/%s/changelog.gz" % name, "share/doc/%s/copyright" % name]
    files = list(DATA_FILES[name]) + docs
    lib = library_dir()
    if name == "halvetor":
        files += ["lib/halvetor/halvetor", "bin/halvetor"]
        # The single-file web page, where the build has the wasm toolchain
        # for it (cmake/web_page.cmake).
        if cache_value("HALVETOR_INSTALL_WEB_PAGE") == "ON":
            files.append("share/halvetor/halvetor.html")
    elif name == "halvetor-data":
        files += ["lib/halvetor/" + table
                  for table in harness.data_tables() + harness.data_tables(".wrd")]
    elif name == "libhalvetor0":
        files += [lib + "/libhalvetor.so.0", lib + "/libhalvetor.so.0.11"]
    else:
        files += [lib + "/libhalvetor.so", lib + "/libhalvetor.a",
                  lib + "/pkgconfig/halvetor.pc"]
        files += [lib + "/cmake/halvetor/" + cmake for cmake in (
            "halvetorConfig.cmake", "halvetorConfigVersion.cmake", "halvetorTargets.cmake",
            "halvetorTargets-%s.cmake" % os.environ["HALVETOR_BUILD_TYPE"].lower())]
        files += ["share/man/man3/%s.3.gz" % function for function in sorted(exported_names()[1])]
    return sorted("./usr/" + path for path in files)


class DebianPackage(unittest.TestCase):

    def test_each_package_holds_its_files_and_nothing_else(self):
        for name in PACKAGE_NAMES:
            with self.subTest(name):
                files = sorted(path for path, (mode, _) in listing(name).items()
                               if not mode.startswith("d"))
                self.assertEqual(files, expected_files(name))

    def test_modes_and_links(self):
        lib = "./usr/" + library_dir()
        cases = (
            ("halvetor", "./usr/lib/halvetor/halvetor", "-rwxr-xr-x", None),
            ("halvetor", "./usr/bin/halvetor", "lrwxrwxrwx", "../lib/halvetor/halvetor"),
            ("libhalvetor0", lib + "/libhalvetor.so.0", "lrwxrwxrwx", "libhalvetor.so.0.11"),
            ("libhalvetor0", lib + "/libhalvetor.so.0.11", "-rw-r--r--", None),
            ("libhalvetor-dev", lib + "/libhalvetor.so", "lrwxrwxrwx", "libhalvetor.so.0"),
            ("libhalvetor-dev", "./usr/share/man/man3/halvetor_open.3.gz", "lrwxrwxrwx",
             "halvetor.3.gz"),
        ) + tuple((name, "./usr/" + path, "-rw-r--r--", None)
                  for name, paths in DATA_FILES.items() for path in paths)
        for name, path, mode, target in cases:
            with self.subTest(path):
                self.assertEqual(listing(name).get(path), (mode, target))

    def test_control_fields(self):
        architecture = os.environ["HALVETOR_DEB_ARCHITECTURE"]
        same = "(= 0.11)"
        cases = {
            # package: Architecture, Section, Depends (those the package
            # names itself; libhalvetor0's shared libraries come before)
            "halvetor": (architecture, "text", "halvetor-data " + same),
            "halvetor-data": ("all", "text", None),
            "libhalvetor0": (architecture, "libs", "halvetor-data " + same),
            "libhalvetor-dev": (architecture, "libdevel", "libhalvetor0 " + same),
        }
        for name, (arch, section, depends) in cases.items():
            with self.subTest(name):
                fields = control_fields(name)
                self.assertEqual({key: fields.get(key) for key in (
                    "Package", "Source", "Version", "Maintainer", "Architecture", "Section")},
                    {"Package": name, "Source": "halvetor", "Version": "0.11",
                     "Maintainer": configured_maintainer(), "Architecture": arch,
                     "Section": section})
                self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
                if depends is None:
                    self.assertNotIn("Depends", fields)
                else:
                    self.assertTrue(fields["Depends"].endswith(depends), fields["Depends"])

    def test_cpack_says_nothing_untrue_of_the_dependencies(self):
        # Three of the four packages have dependencies: a line saying that
        # "the package" has none, naming none, is not true of them.
        self.assertNotIn("no dependencies", cpack_output)
        self.assertEqual(len(re.findall(r"^CPack: - package: .*\.deb generated\.$", cpack_output,
                                        re.M)), len(PACKAGE_NAMES), cpack_output)

    def test_library_depends_on_the_libraries_it_needs(self):
        done = run(["readelf", "-d", packaged(library_dir() + "/libhalvetor.so.0.11")])
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", done.stdout.decode())
        depends = [entry.strip().split()[0]
                   for entry in control_fields("libhalvetor0")["Depends"].split(",")]
        # The libraries a C++ library needs, and the packages that hold them.
        for library, package in (("libc.so.6", "libc6"), ("libstdc++.so.6", "libstdc++6"),
                                 ("libgcc_s.so.1", "libgcc-s1"), ("libm.so.6", "libc6")):
            if library in needed:
                with self.subTest(library):
                    self.assertIn(package, depends)
        self.assertNotIn(":", control_fields("libhalvetor0")["Depends"])

    def test_library_control_files(self):
        # Each name, and each node's own line, with the version that first
        # shipped its node.
        nodes, functions = exported_names()
        versions = symbol_nodes.node_versions(
            symbol_nodes.parse_map(symbol_nodes.read(symbol_nodes.MAP)),
            symbol_nodes.parse_released(symbol_nodes.read(symbol_nodes.RELEASED)))
        self.assertEqual(versions["HALVETOR_0"], "0.11")
        symbols = ["libhalvetor.so.0 libhalvetor0 #MINVER#",
                   "* Build-Depends-Package: libhalvetor-dev"]
        symbols += sorted(" %s@%s %s" % (name, node, versions[node])
                          for name, node in [(node, node) for node in nodes] +
                          sorted(functions.items()))
        self.assertEqual(control_files("libhalvetor0"), {
            "md5sums": control_files("libhalvetor0")["md5sums"],
            "shlibs": b"libhalvetor 0 libhalvetor0 (>= 0.11)\n",
            "symbols": ("\n".join(symbols) + "\n").encode(),
            # ldconfig by the trigger, and no maintainer script.
            "triggers": b"activate-noawait ldconfig\n",
        })

    def test_symbols_file_lists_what_the_library_exports(self):
        library = packaged(library_dir() + "/libhalvetor.so.0")
        self.assertEqual(soname(library), "libhalvetor.so.0")
        listed = {}
        for line in control_files("libhalvetor0")["symbols"].decode().splitlines()[2:]:
            name, _, version = line.split()[0].partition("@")
            listed[name] = version
        exported = dynamic_symbols(library)
        for node in exported_names()[0]:
            self.assertEqual(exported.pop(node), "")
            self.assertEqual(listed.pop(node), node)
        self.assertEqual(exported, listed)

    def test_library_finds_the_tables_of_halvetor_data(self):
        # The package's library, whatever prefix the build tree was
        # configured for, looks in /usr/lib/halvetor/.
        with open(packaged(library_dir() + "/libhalvetor.so.0.11"), "rb") as f:
            library = f.read()
        self.assertTrue(b"/usr/lib/halvetor/\0" in library, "no /usr/lib/halvetor/ in the library")
        configured = cache_value("CMAKE_INSTALL_PREFIX")
        if configured != "/usr":
            self.assertFalse((configured + "/lib/halvetor").encode() in library,
                             "the library names the configured prefix's tables")

    def test_pkg_config_file_names_usr(self):
        with open(packaged(library_dir() + "/pkgconfig/halvetor.pc"), encoding="utf-8") as f:
            fields = dict(re.findall(r"^([\w.]+)[:=] ?(.*)$", f.read(), re.M))
        self.assertEqual((fields["prefix"], fields["libdir"], fields["includedir"]),
                         ("/usr", "${prefix}/" + library_dir(), "${prefix}/include"))

    def test_unpacked_program_converts_with_the_tables_of_halvetor_data(self):
        program = packaged("lib/halvetor/halvetor")
        done = run(command(packaged("bin/halvetor"), ["-version"]), env=clean_environment())
        self.assertEqual((done.returncode, done.stdout),
                         (0, spelling(program).encode() + b": Halvetor Version 0.11\r\n"))
        if not harness.data_tables():
            self.skipTest("data/ holds no translation files yet")
        # GB 2312 D6D0 is Big5 A4A4.
        done = run(command(packaged("bin/halvetor"), ["-gb", "-", "-big", "-"]), b"\xd6\xd0\n",
                   env=clean_environment())
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"\xa4\xa4\r\n", b""))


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
        cases = [("share/man/man1/halvetor.1.gz", "doc/halvetor.1"),
                 ("share/man/man3/halvetor.3.gz", "doc/halvetor.3")]
        cases += [("share/doc/%s/changelog.gz" % name, "packaging/changelog")
                  for name in PACKAGE_NAMES]
        for path, source in cases:
            with self.subTest(path):
                header = gzip_header(packaged(path))
                # Deflate, no stored name (flag 0x08), no time, best compression (2).
                self.assertEqual((header[:3], header[3] & 0x08, header[4:8], header[8]),
                                 (b"\x1f\x8b\x08", 0, b"\0\0\0\0", 2))
                self.assertEqual(harness.read_maybe_gzipped(packaged(path)),
                                 harness.read_source(source))

    def test_every_package_has_the_same_copyright_file(self):
        with open(packaged("share/doc/halvetor/copyright"), "rb") as f:
            program = f.read()
        for name in PACKAGE_NAMES:
            with self.subTest(name):
                with open(packaged("share/doc/%s/copyright" % name), "rb") as f:
                    self.assertEqual(f.read(), program)

    def test_changelog_is_in_debian_format_for_this_version(self):
        lines = harness.read_source("packaging/changelog").decode("utf-8").split("\n")
        self.assertRegex(lines[0], r"^halvetor \(0\.11\) unstable; urgency=medium$")
        trailer = next(line for line in lines if line.startswith(" -- "))
        self.assertRegex(trailer, r"^ -- [^<>]+ <[^<>@\s]+@[^<>@\s]+>  "
                                  r"\w{3}, \d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4}$")

    def test_program_and_libraries_are_stripped(self):
        if not shutil.which("readelf"):
            self.skipTest("readelf is not installed")
        lib = library_dir()
        for path in ("lib/halvetor/halvetor", lib + "/libhalvetor.so.0.11", lib + "/libhalvetor.a"):
            with self.subTest(path):
                done = run(["readelf", "-S", "--wide", packaged(path)])
                self.assertEqual(done.returncode, 0, done.stderr)
                sections = set(re.findall(r"\] (\.\S+)", done.stdout.decode()))
                self.assertIn(".text", sections)
                unwanted = {".comment", ".debug_info"}
                if not path.endswith(".a"):
                    # The static library keeps the symbols it is linked by.
                    unwanted |= {".symtab", ".strtab"}
                self.assertEqual(sections & unwanted, set())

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
        done = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental"]
                              + [packages[name] for name in PACKAGE_NAMES], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=600)
        output = done.stdout.decode(errors="replace")
        reported = [line for line in output.splitlines() if re.match(r"[EWIPX]: ", line)]
        self.assertEqual(reported, [], output + done.stderr.decode(errors="replace"))
        self.assertEqual(done.returncode, 0, output + done.stderr.decode(errors="replace"))


@unittest.skipUnless(harness.data_tables(),
                     "data/ holds no translation files yet: the six packaged files are not checked")
class DebianPackageTables(unittest.TestCase):

    def test_halvetor_data_holds_the_files_the_program_reads_beside_it(self):
        entries = listing("halvetor-data")
        for name in TABLE_FILES + (WORD_FILES if harness.data_tables(".wrd") else ()):
            with self.subTest(name):
                self.assertEqual(entries.get("./usr/lib/halvetor/" + name), ("-rw-r--r--", None))


if __name__ == "__main__":
    main()
