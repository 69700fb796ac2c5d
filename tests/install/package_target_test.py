#!/usr/bin/env python3
"""The packages that cpack makes in this build tree are for the machine the
program was built for: .debs whose Architecture field, program and library
are those of the target processor (the tables' package being for all), or
on Windows a zip with halvetor.exe and halvetor.dll, their translation
files, the README, the licence texts and the manuals, the header, the
import library and the static library, the program and the DLL needing no
DLL beyond the system's own.

Usage: package_target_test.py DebianArchitecture | WindowsZip
"""

import glob
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import zipfile

import symbol_nodes
from halvetor_support import program, runner

CPACK = os.environ.get("CPACK_COMMAND", "cpack")
# The Debian name of the target processor, from the build.
ARCHITECTURE = os.environ.get("HALVETOR_DEB_ARCHITECTURE", "")
OBJDUMP = os.environ.get("HALVETOR_OBJDUMP", "")

TABLE_NAMES = ("halvetgb.cod", "halvetgj.cod", "halvetbg.cod",
               "halvetbj.cod", "halvetjg.cod", "halvetjb.cod",
               "halvetgb.wrd", "halvetgj.wrd", "halvetbg.wrd",
               "halvetbj.wrd", "halvetjg.wrd", "halvetjb.wrd")

# ELF e_machine and byte order (EI_DATA: 1 little-endian, 2 big-endian) of
# each Debian architecture the build knows.
ELF_MACHINES = {"amd64": (62, 1), "arm64": (183, 1), "s390x": (22, 2), "i386": (3, 1)}

# The DLLs every Windows has; anything else would have to travel with the
# program.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll"}


def make_packages(test, generator):
    """Runs cpack in a scratch directory; the package files it made and the
    directory."""
    work = tempfile.mkdtemp(prefix="halvetor-package-")
    test.addCleanup(shutil.rmtree, work, True)
    done = subprocess.run([CPACK, "-G", generator, "--config",
                           os.path.join(program.BUILD_DIR, "CPackConfig.cmake"), "-B", work],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    test.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
    suffix = {"DEB": ".deb", "ZIP": ".zip"}[generator]
    return sorted(glob.glob(os.path.join(work, "*" + suffix))), work


def elf_machine(path):
    """(e_machine, EI_DATA) of an ELF file."""
    with open(path, "rb") as f:
        header = f.read(20)
    if header[:4] != b"\x7fELF":
        raise AssertionError("%s is no ELF file" % path)
    byte_order = header[5]
    (machine,) = struct.unpack("<H" if byte_order == 1 else ">H", header[18:20])
    return machine, byte_order


def deb_field(package, field):
    return subprocess.run(["dpkg-deb", "--field", package, field], stdout=subprocess.PIPE,
                          check=True).stdout.decode().strip()


class DebianArchitecture(unittest.TestCase):

    def test_architecture_fields_program_and_library_are_the_targets(self):
        self.assertIn(ARCHITECTURE, ELF_MACHINES, "the build names no known architecture")
        packages, work = make_packages(self, "DEB")
        self.assertEqual(sorted(os.path.basename(package) for package in packages),
                         sorted(["halvetor_0.11_%s.deb" % ARCHITECTURE, "halvetor-data_0.11_all.deb",
                                 "libhalvetor0_0.11_%s.deb" % ARCHITECTURE,
                                 "libhalvetor-dev_0.11_%s.deb" % ARCHITECTURE]))
        tree = os.path.join(work, "tree")
        for package in packages:
            with self.subTest(os.path.basename(package)):
                architecture = os.path.basename(package)[:-len(".deb")].rsplit("_", 1)[1]
                self.assertEqual(deb_field(package, "Architecture"), architecture)
                subprocess.run(["dpkg-deb", "-x", package, tree], check=True)
        elf_files = [os.path.join(tree, "usr", "lib", "halvetor", "halvetor")]
        elf_files += glob.glob(os.path.join(tree, "usr", "lib", "**", "libhalvetor.so.0.11"),
                               recursive=True)
        self.assertEqual(len(elf_files), 2, elf_files)
        for path in elf_files:
            with self.subTest(os.path.basename(path)):
                self.assertEqual(elf_machine(path), ELF_MACHINES[ARCHITECTURE])


def imported_dlls(path):
    dump = subprocess.run([OBJDUMP, "-p", path], stdout=subprocess.PIPE,
                          check=True).stdout.decode(errors="replace")
    return dump, {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                  if "DLL Name:" in line}


def exported_functions(dump):
    """The names of a DLL's export table, from objdump -p."""
    table = dump.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return set()
    names = set()
    for line in table[1].splitlines()[1:]:
        found = re.match(r"\s+\[\s*\d+\]\s+(\S+)$", line)
        if not found:
            break
        names.add(found.group(1))
    return names


def interface_functions():
    return set(symbol_nodes.exported())


def web_page_installed():
    """Whether the build installs the single-file web page (it needs the
    wasm toolchain, cmake/web_page.cmake)."""
    with open(os.path.join(program.BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        return "\nHALVETOR_INSTALL_WEB_PAGE:INTERNAL=ON\n" in f.read()


class WindowsZip(unittest.TestCase):

    def test_one_folder_with_the_program_the_dll_their_tables_and_texts(self):
        packages, work = make_packages(self, "ZIP")
        self.assertEqual(len(packages), 1, packages)
        with zipfile.ZipFile(packages[0]) as archive:
            names = archive.namelist()
            folders = {name.split("/", 1)[0] for name in names}
            self.assertEqual(len(folders), 1, folders)
            folder = folders.pop()
            inside = {name.split("/", 1)[1] for name in names}
            for name in ("halvetor.exe", "halvetor.dll", "README.md", "halvetor.txt",
                         "halvetor_library.txt", "include/halvetor.h", "lib/libhalvetor.dll.a",
                         "lib/libhalvetor_static.a") + TABLE_NAMES:
                self.assertIn(name, inside)
            self.assertTrue(any(name.startswith("licences/LICENSE") for name in inside), inside)
            self.assertIn(b"SYNOPSIS", archive.read(folder + "/halvetor.txt"))
            self.assertIn(b"halvetor_convert", archive.read(folder + "/halvetor_library.txt"))
            if web_page_installed():
                self.assertTrue(archive.read(folder + "/halvetor.html").startswith(b"<!DOCTYPE html>"))
            with open(os.path.join(program.SOURCE_DIR, "include", "halvetor.h"), "rb") as f:
                self.assertEqual(archive.read(folder + "/include/halvetor.h"), f.read())
            for name in ("halvetor.exe", "halvetor.dll"):
                archive.extract(folder + "/" + name, work)
        for name in ("halvetor.exe", "halvetor.dll"):
            with self.subTest(name):
                with open(os.path.join(work, folder, name), "rb") as f:
                    self.assertEqual(f.read(2), b"MZ")
                if not OBJDUMP:
                    self.skipTest("no objdump for Windows programs: the imports are not checked")
                dump, imported = imported_dlls(os.path.join(work, folder, name))
                self.assertIn("x86-64", dump)
                self.assertTrue(imported)
                self.assertLessEqual(imported, SYSTEM_DLLS)
                if name == "halvetor.dll":
                    self.assertEqual(exported_functions(dump), interface_functions())


if __name__ == "__main__":
    runner.main()
