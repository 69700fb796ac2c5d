#!/usr/bin/env python3
"""The package that cpack makes in this build tree is one for the machine the
program was built for: a .deb whose Architecture field and program file are
those of the target processor, or on Windows a zip with halvetor.exe, its
six translation files, the README, the licence texts and the manual, the
program needing no DLL beyond the system's own.

Usage: package_target_test.py DebianArchitecture | WindowsZip
"""

import glob
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zipfile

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


def make_package(test, generator):
    """Runs cpack in a scratch directory; the one package file it made."""
    work = tempfile.mkdtemp(prefix="halvetor-package-")
    test.addCleanup(shutil.rmtree, work, True)
    done = subprocess.run([CPACK, "-G", generator, "--config",
                           os.path.join(program.BUILD_DIR, "CPackConfig.cmake"), "-B", work],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    test.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
    suffix = {"DEB": ".deb", "ZIP": ".zip"}[generator]
    found = glob.glob(os.path.join(work, "*" + suffix))
    test.assertEqual(len(found), 1, found)
    return found[0], work


def elf_machine(path):
    """(e_machine, EI_DATA) of an ELF file."""
    with open(path, "rb") as f:
        header = f.read(20)
    if header[:4] != b"\x7fELF":
        raise AssertionError("%s is no ELF file" % path)
    byte_order = header[5]
    (machine,) = struct.unpack("<H" if byte_order == 1 else ">H", header[18:20])
    return machine, byte_order


class DebianArchitecture(unittest.TestCase):

    def test_architecture_field_and_program_are_the_targets(self):
        self.assertIn(ARCHITECTURE, ELF_MACHINES, "the build names no known architecture")
        package, work = make_package(self, "DEB")
        self.assertTrue(os.path.basename(package).endswith("_%s.deb" % ARCHITECTURE), package)
        field = subprocess.run(["dpkg-deb", "--field", package, "Architecture"],
                               stdout=subprocess.PIPE, check=True).stdout.decode().strip()
        self.assertEqual(field, ARCHITECTURE)
        tree = os.path.join(work, "tree")
        subprocess.run(["dpkg-deb", "-x", package, tree], check=True)
        self.assertEqual(elf_machine(os.path.join(tree, "usr", "lib", "halvetor", "halvetor")),
                         ELF_MACHINES[ARCHITECTURE])


class WindowsZip(unittest.TestCase):

    def test_one_folder_with_the_program_its_tables_and_its_texts(self):
        package, work = make_package(self, "ZIP")
        with zipfile.ZipFile(package) as archive:
            names = archive.namelist()
            folders = {name.split("/", 1)[0] for name in names}
            self.assertEqual(len(folders), 1, folders)
            folder = folders.pop()
            inside = {name.split("/", 1)[1] for name in names}
            for name in ("halvetor.exe", "README.md", "halvetor.txt") + TABLE_NAMES:
                self.assertIn(name, inside)
            self.assertTrue(any(name.startswith("licences/LICENSE") for name in inside), inside)
            self.assertIn(b"SYNOPSIS", archive.read(folder + "/halvetor.txt"))
            archive.extract(folder + "/halvetor.exe", work)
        executable = os.path.join(work, folder, "halvetor.exe")
        with open(executable, "rb") as f:
            self.assertEqual(f.read(2), b"MZ")
        if not OBJDUMP:
            self.skipTest("no objdump for Windows programs: the imports are not checked")
        dump = subprocess.run([OBJDUMP, "-p", executable], stdout=subprocess.PIPE,
                              check=True).stdout.decode(errors="replace")
        self.assertIn("x86-64", dump)
        imported = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                    if "DLL Name:" in line}
        self.assertTrue(imported)
        self.assertLessEqual(imported, SYSTEM_DLLS)


if __name__ == "__main__":
    runner.main()
