"""The library as a user gets it: a tree configured for a scratch prefix,
built and installed there, then the README's C example built exactly as the
README says (pkg-config through PKG_CONFIG_PATH) against the shared and the
static library, the manual page's example beside it, and a scratch CMake
project that finds the package; every program run on the samples and on an
input of many pieces against the installed program's output."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
from halvetor_support.program import SOURCE_DIR, clean_environment
from halvetor_support.runner import main

EXAMPLES = os.path.join(SOURCE_DIR, "examples")
# The README's block that builds the example against the shared library,
# as the library's users are told to type it.
SHARED_COMMAND = "cc example.c $(pkg-config --cflags --libs halvetor)"

work = None
prefix = None


def setUpModule():
    """The source tree configured for a scratch prefix, built and installed
    there: the installed library then finds its tables where they are."""
    global work, prefix
    for tool, package in (("pkg-config", "pkgconf"), ("cc", "gcc"), ("readelf", "binutils")):
        if not shutil.which(tool):
            raise unittest.SkipTest("%s is not installed (apt-get install %s)" % (tool, package))
    work = os.path.realpath(tempfile.mkdtemp(prefix="halvetor-library-"))
    prefix = os.path.join(work, "prefix")
    tree = os.path.join(work, "build")
    for step in ([harness.CMAKE, "-S", SOURCE_DIR, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
                  "-DHALVETOR_TESTS=OFF", "-DCMAKE_INSTALL_PREFIX=" + prefix],
                 [harness.CMAKE, "--build", tree, "-j", "4"],
                 [harness.CMAKE, "--install", tree]):
        done = subprocess.run(step, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=600)
        if done.returncode != 0:
            raise RuntimeError("%s failed:\n%s" % (" ".join(step),
                                                  done.stdout.decode(errors="replace")))


def tearDownModule():
    if work is not None:
        shutil.rmtree(work, ignore_errors=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def readme_section(heading):
    text = read(os.path.join(SOURCE_DIR, "README.md")).decode("utf-8")
    found = re.search(r"^%s\n(.*?)(?=^## |\Z)" % re.escape(heading), text, re.M | re.S)
    assert found, "README.md has no section %r" % heading
    return found.group(1)


def readme_blocks(language):
    """The README's library section's blocks of a language."""
    return re.findall(r"^```%s\n(.*?)^```$" % language, readme_section("## The C library"),
                      re.M | re.S)


def manual_example():
    """The C program of the library's manual page, its roff escapes undone."""
    page = read(os.path.join(SOURCE_DIR, "doc", "halvetor.3")).decode("utf-8")
    found = re.search(r"^\.EX\n(.*?)^\.EE$", page, re.M | re.S)
    assert found, "doc/halvetor.3 has no .EX block"
    text = found.group(1)
    for escape, character in (("\\(aq", "'"), ("\\(dq", '"'), ("\\-", "-"), ("\\e", "\\")):
        text = text.replace(escape, character)
    return text


def installed_lib_dir():
    found = glob.glob(os.path.join(prefix, "lib*", "**", "libhalvetor.so.0"), recursive=True)
    assert len(found) == 1, found
    return os.path.dirname(found[0])


def environment(**extra):
    """Where the scratch prefix's pkg-config file, CMake package and shared
    library are found."""
    lib_dir = installed_lib_dir()
    return clean_environment(PKG_CONFIG_PATH=os.path.join(lib_dir, "pkgconfig"),
                             LD_LIBRARY_PATH=lib_dir, **extra)


def shell(test, command_line, cwd):
    done = subprocess.run(["sh", "-e", "-c", command_line], cwd=cwd, env=environment(),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)
    test.assertEqual(done.returncode, 0, "%s\n%s" % (command_line,
                                                     done.stderr.decode(errors="replace")))
    return done


def run(program, input_bytes, **variables):
    return subprocess.run([program], input=input_bytes, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=environment(**variables), timeout=300)


def converted_by_program(arguments, input_bytes, **variables):
    """The installed program's output and status for the input."""
    source, target = arguments
    done = subprocess.run([os.path.join(prefix, "bin", "halvetor"), source, "-", target, "-"],
                          input=input_bytes, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=clean_environment(**variables), timeout=300)
    assert done.returncode == 0, done.stderr
    return done.stdout


def samples(coding):
    return {os.path.basename(path): read(path)
            for path in sorted(glob.glob(os.path.join(EXAMPLES, "*.%s.txt" % coding)))}


def many_pieces(sample):
    """An input of several of the README's 64 KiB pieces, a double-byte
    character (GB 2312 D6D0) across each edge between them, carriage returns
    and line feeds among them, and a lead byte cut off at its end."""
    pieces = []
    for length in (65535, 65534, 65534):
        body = b""
        while len(body) + len(sample) + 2 <= length:
            body += sample + b"\r\n"
        pieces.append(body + b"a" * (length - len(body)))
    return b"\xd6\xd0".join(pieces) + b"\xd6\xd0\xb0"


def dynamic_section(path):
    done = subprocess.run(["readelf", "-d", path], stdout=subprocess.PIPE, check=True)
    return done.stdout.decode()


class ScratchDirectory(unittest.TestCase):

    def setUp(self):
        holder = tempfile.TemporaryDirectory(prefix="halvetor-example-")
        self.addCleanup(holder.cleanup)
        self.dir = os.path.realpath(holder.name)

    def assert_converts_as_the_program(self, program):
        gb = samples("gb")
        self.assertTrue(gb, "no GB 2312 samples in examples/")
        cases = [(name, text) for name, text in gb.items()]
        cases.append(("many pieces", many_pieces(next(iter(gb.values())))))
        cases.append(("empty", b""))
        for name, text in cases:
            with self.subTest(name):
                done = run(program, text)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(done.stdout, converted_by_program(["-gb", "-big"], text))


class ReadmeExample(ScratchDirectory):

    def setUp(self):
        super().setUp()
        example, = readme_blocks("c")
        with open(os.path.join(self.dir, "example.c"), "w", encoding="utf-8") as f:
            f.write(example)

    def test_the_readme_gives_the_command_line(self):
        commands = [line for block in readme_blocks("sh") for line in block.splitlines()]
        self.assertIn(SHARED_COMMAND, commands)

    def test_builds_and_runs_against_the_shared_library(self):
        shell(self, SHARED_COMMAND, self.dir)
        program = os.path.join(self.dir, "a.out")
        self.assertIn("[libhalvetor.so.0]", dynamic_section(program))
        self.assert_converts_as_the_program(program)

    def test_builds_and_runs_against_the_static_library(self):
        static_command, = [line for block in readme_blocks("sh") for line in block.splitlines()
                           if "--static" in line]
        shell(self, static_command, self.dir)
        program = os.path.join(self.dir, "a.out")
        self.assertIn("There is no dynamic section", dynamic_section(program))
        self.assert_converts_as_the_program(program)

    def test_a_missing_table_is_its_message_and_status_1(self):
        shell(self, SHARED_COMMAND, self.dir)
        table = os.path.join(prefix, "lib", "halvetor", "halvetgb.cod")
        os.rename(table, table + ".away")
        try:
            done = run(os.path.join(self.dir, "a.out"), b"text\n")
        finally:
            os.rename(table + ".away", table)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertRegex(done.stderr.decode(), r"^example: .+ Couldn't open translation file: "
                                               + re.escape('"%s"' % table) + "\n$")


class ManualExample(ScratchDirectory):

    def test_converts_by_words_with_its_substitute_and_counts_them(self):
        with open(os.path.join(self.dir, "big2gb.c"), "w", encoding="utf-8") as f:
            f.write(manual_example())
        shell(self, "cc -std=c99 -Wall -Wextra -Werror big2gb.c "
                    "$(pkg-config --cflags --libs halvetor) -o big2gb", self.dir)
        program = os.path.join(self.dir, "big2gb")
        # Substitutes for a lead byte before a line feed and for a pair off
        # Big5's grid; the texts hold no black box of their own.
        for name, text in list(samples("big").items()) + [("substitutes", b"a\xa4\nb\xa1\x30c\n")]:
            with self.subTest(name):
                expected = converted_by_program(["-big", "-gb"], text, HALVWORDS="on",
                                                HALVGB2312="black_box")
                done = run(program, text)
                self.assertEqual((done.returncode, done.stdout), (0, expected))
                count = expected.count(b"\xa1\xf6")
                self.assertEqual(done.stderr, b"big2gb: %d substitutes\n" % count)


class CMakePackage(ScratchDirectory):

    PROJECT = """cmake_minimum_required(VERSION 3.20)
project(uses_halvetor C)
find_package(halvetor 0.11 REQUIRED)
add_executable(example example.c)
target_link_libraries(example PRIVATE halvetor::halvetor)
add_executable(example_static example.c)
target_link_libraries(example_static PRIVATE halvetor::halvetor_static)
foreach(version 0.12 1.0)
  find_package(halvetor ${version} QUIET)
  if(halvetor_FOUND)
    message(FATAL_ERROR "halvetor 0.11 taken for ${version}")
  endif()
endforeach()
"""

    def test_find_package_gives_the_shared_and_the_static_library(self):
        example, = readme_blocks("c")
        with open(os.path.join(self.dir, "example.c"), "w", encoding="utf-8") as f:
            f.write(example)
        with open(os.path.join(self.dir, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(self.PROJECT)
        shell(self, "%s -S . -B build -DCMAKE_PREFIX_PATH=%s && %s --build build"
              % (harness.CMAKE, prefix, harness.CMAKE), self.dir)
        shared = os.path.join(self.dir, "build", "example")
        static = os.path.join(self.dir, "build", "example_static")
        self.assertIn("[libhalvetor.so.0]", dynamic_section(shared))
        self.assertNotIn("libhalvetor", dynamic_section(static))
        for program in (shared, static):
            with self.subTest(os.path.basename(program)):
                self.assert_converts_as_the_program(program)


class MovedInstall(ScratchDirectory):
    """The installed tree moved to another prefix as a whole: the shared
    library reads the tables beside its own file, found through the kernel
    whatever name it was loaded by, and never another copy's; the static
    library, linked into the program, reads those of the configured prefix."""

    def setUp(self):
        super().setUp()
        example, = readme_blocks("c")
        with open(os.path.join(self.dir, "example.c"), "w", encoding="utf-8") as f:
            f.write(example)
        shell(self, SHARED_COMMAND + " -o shared", self.dir)
        static_command, = [line for block in readme_blocks("sh") for line in block.splitlines()
                           if "--static" in line]
        shell(self, static_command + " -o static", self.dir)
        self.text = next(iter(samples("gb").values()))
        self.expected = converted_by_program(["-gb", "-big"], self.text)
        self.moved = os.path.join(self.dir, "moved")
        shutil.copytree(prefix, self.moved, symlinks=True)
        self.moved_lib = os.path.join(self.moved, os.path.relpath(installed_lib_dir(), prefix))
        # The configured prefix's tables are out of reach while a case runs.
        tables = os.path.join(prefix, "lib", "halvetor")
        os.rename(tables, tables + ".away")
        self.addCleanup(os.rename, tables + ".away", tables)

    def run_example(self, name, lib_dir):
        return subprocess.run([os.path.join(self.dir, name)], input=self.text,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300,
                              env=clean_environment(LD_LIBRARY_PATH=lib_dir))

    def assert_no_table_in(self, done, directory):
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertRegex(done.stderr.decode(), r"^example: .+ Couldn't open translation file: "
                         + re.escape('"%s"' % os.path.join(directory, "halvetgb.cod")) + "\n$")

    def library_in(self, name, place):
        """A directory of its own holding the moved library, put there by
        place(source, destination): a link to it, or a copy."""
        directory = os.path.join(self.dir, name)
        os.mkdir(directory)
        place(os.path.join(self.moved_lib, "libhalvetor.so.0"),
              os.path.join(directory, "libhalvetor.so.0"))
        return directory

    def assert_converts(self, library_dir):
        done = self.run_example("shared", library_dir)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, self.expected)

    def test_the_shared_library_reads_the_tables_it_was_moved_with(self):
        self.assert_converts(self.moved_lib)

    def test_a_link_to_the_library_reads_the_tables_beside_the_real_file(self):
        self.assert_converts(self.library_in("links", os.symlink))

    def test_a_library_copied_alone_reads_no_other_copys_tables(self):
        # The moved tree's tables stand where the configured ones would: a
        # library without tables of its own must take neither.
        alone = self.library_in("alone", shutil.copyfile)
        tables = os.path.relpath(os.path.join(prefix, "lib", "halvetor"), installed_lib_dir())
        self.assert_no_table_in(self.run_example("shared", alone),
                                os.path.join(alone, tables))

    def test_the_static_library_reads_the_configured_prefixs_tables(self):
        self.assert_no_table_in(self.run_example("static", self.moved_lib),
                                os.path.join(prefix, "lib", "halvetor"))


if __name__ == "__main__":
    main()
