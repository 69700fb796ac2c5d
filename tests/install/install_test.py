"""cmake --install into a temporary prefix: the layout, and the installed
program run through its bin symlink and through PATH, finding its
translation files beside its real file."""

import filecmp
import os
import unittest

import harness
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
