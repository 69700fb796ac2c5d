"""cmake --install into a temporary prefix: the layout, and the installed
program run through its bin symlink and through PATH, finding its
translation files beside its real file; the library's files, its soname
and the names it exports."""

import filecmp
import fnmatch
import os
import re
import shutil
import subprocess
import unittest

import harness
import symbol_nodes
from halvetor_support.codings import TABLE_FILES, WORD_FILES
from halvetor_support.program import (BUILD_DIR, EMULATOR, SOURCE_DIR, clean_environment, command,
                                      run, spelling)
from halvetor_support.runner import main
from halvetor_support.sandbox import real_temp_dir


def install(test, prefix, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir is not None:
        env["DESTDIR"] = destdir
    done = run([harness.CMAKE, "--install", BUILD_DIR, "--prefix", prefix], env=env)
    test.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))


def skip_path_search_under_emulator(test, case):
    if case == "PATH" and EMULATOR is not None:
        test.skipTest("under %s: an emulator opens the program by its path and searches no PATH"
                      % EMULATOR)


def row_94_table(records):
    """A full GB 2312 or JIS EUC sourced translation file: every record says
    "no equivalent" except the given {(lead, trail): target bytes}."""
    lines = []
    for lead in range(0xA1, 0xFF):
        for trail in range(0xA1, 0xFF):
            lines.append(records.get((lead, trail), b"  ") + b"\n")
    return b"".join(lines)


class InstallTree(unittest.TestCase):

    def setUp(self):
        self.prefix = os.path.join(real_temp_dir(self), "prefix")
        install(self, self.prefix)
        self.program_dir = os.path.join(self.prefix, "lib", "halvetor")
        self.program = os.path.join(self.program_dir, "halvetor")
        self.link = os.path.join(self.prefix, "bin", "halvetor")

    def test_layout(self):
        self.assertTrue(os.path.islink(self.link))
        self.assertEqual(os.readlink(self.link), "../lib/halvetor/halvetor")
        self.assertTrue(os.access(self.program, os.X_OK))
        self.assertFalse(os.path.islink(self.program))
        installed = {
            # installed path under the prefix: the source file it holds
            "share/man/man1/halvetor.1.gz": "doc/halvetor.1",
            "share/bash-completion/completions/halvetor": "completion/halvetor.bash",
            "share/doc/halvetor/changelog.gz": "packaging/changelog",
        }
        for path, source in installed.items():
            with self.subTest(path):
                self.assertEqual(harness.read_maybe_gzipped(os.path.join(self.prefix, path)),
                                 harness.read_source(source))
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "share", "man", "man1",
                                                     "halvetor.1")))
        # The lintian overrides are the Debian package's alone.
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "share", "lintian")))

    def test_destdir_keeps_the_relative_link(self):
        stage = real_temp_dir(self)
        install(self, "/usr", destdir=stage)
        link = os.path.join(stage, "usr", "bin", "halvetor")
        self.assertEqual(os.readlink(link), "../lib/halvetor/halvetor")
        self.assertTrue(os.access(os.path.join(stage, "usr", "lib", "halvetor", "halvetor"),
                                  os.X_OK))

    def test_version_names_the_real_program_through_link_and_path(self):
        expected = spelling(self.program).encode() + b": Halvetor Version 0.11\r\n"
        path_env = clean_environment(
            PATH=os.path.join(self.prefix, "bin") + os.pathsep + "/usr/bin" + os.pathsep + "/bin")
        for name, command_line, env in (
                ("symlink", command(self.link, ["-version"]), clean_environment()),
                ("PATH", command("halvetor", ["-version"]), path_env)):
            with self.subTest(name):
                skip_path_search_under_emulator(self, name)
                done = run(command_line, env=env, cwd=real_temp_dir(self))
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, expected, b""))

    def test_converts_with_the_files_beside_the_real_program(self):
        # GB 2312 D6D0 and Big5 A4A4 are the same character. With the real
        # tables installed they map to each other; without, a crafted table
        # holding only that record stands in for them.
        table = os.path.join(self.program_dir, "halvetgb.cod")
        if not os.path.exists(table):
            with open(table, "wb") as out:
                out.write(row_94_table({(0xD6, 0xD0): b"\xA4\xA4"}))
        path_env = clean_environment(
            PATH=os.path.join(self.prefix, "bin") + os.pathsep + "/usr/bin" + os.pathsep + "/bin")
        elsewhere = real_temp_dir(self)
        for name, program, env in (("symlink", self.link, clean_environment()),
                                   ("PATH", "halvetor", path_env)):
            with self.subTest(name):
                skip_path_search_under_emulator(self, name)
                done = run(command(program, ["-gb", "-", "-big", "-"]), b"a\xD6\xD0b\n", env=env,
                           cwd=elsewhere)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (0, b"a\xA4\xA4b\r\n", b""))

    def test_arithmetic_conversion_needs_no_file(self):
        for name in TABLE_FILES:
            path = os.path.join(self.program_dir, name)
            if os.path.exists(path):
                os.remove(path)
        # Big5 A140 and A3C0 are entries 1 and 409 of its grid; in IBM 555,
        # whose entries 409 to 501 are unassigned, they are 8940 and 8BBE.
        done = run(command(self.link, ["-big", "-", "-ibm", "-"]), b"\xA1\x40\xA3\xC0\n",
                   env=clean_environment())
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, b"\x89\x40\x8B\xBE\r\n", b""))

    def test_missing_file_is_looked_for_beside_the_real_program(self):
        missing = os.path.join(self.program_dir, "halvetjb.cod")
        if os.path.exists(missing):
            os.remove(missing)
        done = run(command(self.link, ["-jis", "-", "-big", "-"]), b"\xB0\xA1\n",
                   env=clean_environment())
        expected = (spelling(self.program).encode() + b": Couldn't open translation file: \""
                    + missing.encode() + b"\"\r\n")
        self.assertEqual((done.returncode, done.stdout, done.stderr), (1, b"", expected))


def cache_value(name):
    """A variable of the build tree's CMake cache, or None."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        found = re.search(r"^%s:\w+=(.*)$" % re.escape(name), f.read(), re.M)
    return found.group(1) if found else None


def exported_names():
    """The version nodes and the functions of the shared library's version
    script: ([node], {function: its node})."""
    functions = symbol_nodes.exported()
    return sorted(set(functions.values())), functions


def dynamic_symbols(library):
    """{name: version} of the symbols a shared library defines for others
    (readelf --dyn-syms)."""
    done = subprocess.run(["readelf", "--dyn-syms", "--wide", library], stdout=subprocess.PIPE,
                          check=True)
    symbols = {}
    for line in done.stdout.decode().splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[4] in ("GLOBAL", "WEAK") and fields[6] != "UND":
            name, _, version = fields[7].partition("@")
            symbols[name] = version.lstrip("@")
    return symbols


def soname(library):
    done = subprocess.run(["readelf", "-d", library], stdout=subprocess.PIPE, check=True)
    found = re.search(r"\(SONAME\)\s+Library soname: \[(.*)\]", done.stdout.decode())
    return found.group(1) if found else None


class InstalledLibrary(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not shutil.which("readelf"):
            raise unittest.SkipTest("readelf is not installed")

    def setUp(self):
        self.prefix = os.path.join(real_temp_dir(self), "prefix")
        install(self, self.prefix)
        self.lib_dir = os.path.join(self.prefix, cache_value("CMAKE_INSTALL_LIBDIR"))

    def test_layout(self):
        lib = self.lib_dir
        self.assertFalse(os.path.islink(os.path.join(lib, "libhalvetor.so.0.11")))
        for link, target in (("libhalvetor.so.0", "libhalvetor.so.0.11"),
                             ("libhalvetor.so", "libhalvetor.so.0")):
            with self.subTest(link):
                self.assertEqual(os.readlink(os.path.join(lib, link)), target)
        with open(os.path.join(lib, "libhalvetor.a"), "rb") as f:
            self.assertEqual(f.read(8), b"!<arch>\n")
        self.assertEqual(harness.read_maybe_gzipped(os.path.join(self.prefix, "include",
                                                                 "halvetor.h")),
                         harness.read_source("include/halvetor.h"))
        man3 = os.path.join(self.prefix, "share", "man", "man3")
        self.assertEqual(harness.read_maybe_gzipped(os.path.join(man3, "halvetor.3.gz")),
                         harness.read_source("doc/halvetor.3"))
        for name in exported_names()[1]:
            with self.subTest(name):
                self.assertEqual(os.readlink(os.path.join(man3, name + ".3.gz")), "halvetor.3.gz")
        cmake_dir = os.path.join(lib, "cmake", "halvetor")
        for name in ("halvetorConfig.cmake", "halvetorConfigVersion.cmake",
                     "halvetorTargets.cmake"):
            with self.subTest(name):
                self.assertTrue(os.path.isfile(os.path.join(cmake_dir, name)))
        # The program and its tables stay where they were.
        self.assertTrue(os.access(os.path.join(self.prefix, "lib", "halvetor", "halvetor"),
                                  os.X_OK))

    def test_soname_and_only_the_interface_exported(self):
        library = os.path.join(self.lib_dir, "libhalvetor.so.0")
        self.assertEqual(soname(library), "libhalvetor.so.0")
        nodes, functions = exported_names()
        self.assertEqual(dynamic_symbols(library),
                         dict([(node, "") for node in nodes] + list(functions.items())))

    def test_pkg_config_file_names_the_prefix_installed_into(self):
        with open(os.path.join(self.lib_dir, "pkgconfig", "halvetor.pc"), encoding="utf-8") as f:
            fields = dict(re.findall(r"^([\w.]+)[:=] ?(.*)$", f.read(), re.M))
        self.assertEqual(fields["prefix"], self.prefix)
        self.assertEqual(fields["libdir"], "${prefix}/" + cache_value("CMAKE_INSTALL_LIBDIR"))
        self.assertEqual(fields["Version"], "0.11")
        self.assertEqual(fields["Libs"], "-L${libdir} -lhalvetor")
        # What the C++ code of libhalvetor.a needs when a C compiler links it.
        self.assertIn("-lstdc++", fields["Libs.private"].split())
        if not shutil.which("pkg-config"):
            self.skipTest("pkg-config is not installed (apt-get install pkgconf)")
        done = run(["pkg-config", "--cflags", "--libs", "halvetor"],
                   env=clean_environment(PKG_CONFIG_PATH=os.path.join(self.lib_dir, "pkgconfig")))
        self.assertEqual((done.returncode, done.stdout.decode().split()),
                         (0, ["-I" + os.path.join(self.prefix, "include"), "-L" + self.lib_dir,
                              "-lhalvetor"]))


def readme_install_paths():
    """The paths of the README's Install table, as globs under the prefix:
    each row's first cell names a path (`<prefix>/...`) and then perhaps
    names beside it; a path ending in / stands for all below it."""
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
        section = f.read().split("\n## Install\n", 1)[1].split("\n## ", 1)[0]
    paths = []
    for cell in re.findall(r"^\| (`<prefix>/[^|]*)\|", section, re.M):
        directory = ""
        for name in re.findall(r"`([^`]+)`", cell):
            if name.startswith("<prefix>/"):
                path = name[len("<prefix>/"):]
                directory = path.rsplit("/", 1)[0] + "/" if not path.endswith("/") else path
            else:
                path = directory + name
            paths.append(path + "*" if path.endswith("/") else path)
    return paths


class InstallTable(unittest.TestCase):
    """The README's Install table names every file cmake --install puts, and
    each of its paths is installed."""

    def test_the_table_and_the_install_agree(self):
        prefix = os.path.join(real_temp_dir(self), "prefix")
        install(self, prefix)
        installed = sorted(os.path.relpath(os.path.join(top, name), prefix)
                           for top, _, names in os.walk(prefix) for name in names)
        # `lib` in the table is the libraries' directory, which GNUInstallDirs
        # chooses; the program and its files are in lib/halvetor whatever it is.
        libdir = cache_value("CMAKE_INSTALL_LIBDIR")

        def matches(name, path):
            return fnmatch.fnmatchcase(name, path) or (
                path.startswith("lib/") and not path.startswith("lib/halvetor/")
                and fnmatch.fnmatchcase(name, libdir + path[len("lib"):]))

        paths = readme_install_paths()
        self.assertEqual([name for name in installed if not any(matches(name, p) for p in paths)],
                         [], "installed, but not in the README's table")
        # The page is built at install time only where the wasm32 toolchain is.
        if cache_value("HALVETOR_INSTALL_WEB_PAGE") != "ON":
            paths.remove("share/halvetor/halvetor.html")
        self.assertEqual([p for p in paths if not any(matches(name, p) for name in installed)],
                         [], "in the README's table, but not installed")


@unittest.skipUnless(harness.data_tables(),
                     "data/ holds no translation files yet: the six installed files are not checked")
class InstalledTables(unittest.TestCase):

    def test_the_six_files_lie_beside_the_program(self):
        prefix = os.path.join(real_temp_dir(self), "prefix")
        install(self, prefix)
        program_dir = os.path.join(prefix, "lib", "halvetor")
        self.assertEqual(harness.data_tables(), sorted(TABLE_FILES))
        self.assertEqual(sorted(name for name in os.listdir(program_dir) if name.endswith(".cod")),
                         sorted(TABLE_FILES))
        words = WORD_FILES if harness.data_tables(".wrd") else ()
        self.assertEqual(sorted(name for name in os.listdir(program_dir) if name.endswith(".wrd")),
                         sorted(words))
        for name in TABLE_FILES + words:
            with self.subTest(name):
                self.assertTrue(filecmp.cmp(os.path.join(SOURCE_DIR, "data", name),
                                            os.path.join(program_dir, name), shallow=False))


if __name__ == "__main__":
    main()
