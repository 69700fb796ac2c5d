#!/usr/bin/env python3
"""A host that gives the program little: no /proc, no /dev, closed standard
descriptors, files on different file systems, a program file deleted while
it runs.

The cases without /proc or /dev, or with file systems of their own, run the
program in a mount namespace of its own (unshare, as root) where tmpfs
mounts hide /proc or /dev or make fresh file systems; where that namespace
cannot be made they are skipped with the reason. All of them start the
program directly, so a build run through an emulator skips them.
"""

import json
import os
import resource
import shutil
import subprocess
import sys
import unittest

from halvetor_support.program import EMULATOR, RUNNER, clean_environment
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

READ_FAILURE = 'Couldn\'t read input file: "-"\n'
WRITE_FAILURE = 'Couldn\'t write output file: "-"\n'
VERSION_LINE = b"%s: Halvetor Version 0.11\r\n"

# Starts the program as the JSON argument says: the standard descriptors to
# close, the environment, the file to run and its argument vector (argv[0]
# included). It runs with -I -S and as the interpreter's real file (not a
# wrapper script), so that nothing before the program touches a hidden /dev.
LAUNCHER = """
import json, os, sys
how = json.loads(sys.argv[1])
for fd in how["closed"]:
    os.close(fd)
os.execve(how["executable"], how["argv"], how["env"])
"""
PYTHON = os.path.realpath(sys.executable)

# The sanitizers' runtime reads /proc at start and opens descriptors of its
# own: a program built with it cannot run without those.
SANITIZED = os.environ.get("HALVETOR_SANITIZED") == "1"


def skip_if_sanitized(reason):
    return unittest.skipIf(SANITIZED, "the sanitizer runtime needs " + reason)


def namespace_command(setup, command):
    """The command run after the shell text `setup` in a new mount
    namespace; setup's arguments are $1... (the command itself)."""
    return (["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
             setup + ' && exec "$@"', "sh"] + command)


def namespace_unavailable():
    """Why no mount namespace with a tmpfs mount can be made here, or None."""
    if shutil.which("unshare") is None:
        return "unshare is not installed"
    probe = subprocess.run(namespace_command("mount -t tmpfs none /proc", ["/bin/true"]),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return "no mount namespace can be made here (needs root): %s" % probe.stderr.decode(
            errors="replace").strip()
    return None


class SparseHostCase(unittest.TestCase):
    def setUp(self):
        if RUNNER:
            self.skipTest("under %s: these cases start the program itself, without the "
                          "runner, in the host they make" % EMULATOR)
        self.box = Sandbox(prefix="halvetor_sparse_")
        self.addCleanup(self.box.close)

    def whole_output(self, text):
        result = self.box.run("-big", text, "-ibm", "-", stdin=None)
        self.assertEqual((result.status, result.stderr), (0, b""))
        return result.stdout


class NamespaceCase(SparseHostCase):
    def setUp(self):
        reason = namespace_unavailable()
        if reason:
            self.skipTest(reason)
        super().setUp()

    def launch(self, hidden, args, argv0=None, closed=(), env=None, input=b"", cwd=None):
        """Runs the program with each directory in `hidden` covered by an
        empty tmpfs."""
        setup = " && ".join("mount -t tmpfs none %s" % d for d in hidden)
        how = {"closed": list(closed), "env": clean_environment(env),
               "executable": self.box.program, "argv": [argv0 or self.box.program] + list(args)}
        return subprocess.run(
            namespace_command(setup, [PYTHON, "-I", "-S", "-c", LAUNCHER, json.dumps(how)]),
            input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            cwd=cwd or self.box.dir, timeout=60)


@skip_if_sanitized("/proc")
class ProgramPathWithoutProc(NamespaceCase):
    """Without /proc the program finds itself as a shell finds a command:
    a path as it is, a bare name in PATH, then made real; only when nothing
    is found, argv[0] as it was passed. Its tables come from its own
    directory."""

    def test_program_found_as_a_shell_finds_it(self):
        box = self.box
        box.write("halvetgb.cod", b"\xb0\xda\n")  # entry 1, GB 2312 A1 A1
        os.mkdir(box.path("links"))
        os.symlink(box.program, box.path("links/hlv"))
        elsewhere = box.path("elsewhere")
        os.mkdir(elsewhere)
        box.write("elsewhere/halvetgb.cod", b"\xa4\x40\n")
        real = box.name()
        own_table = b"\xb0\xda"
        cases = [
            # argv[0], PATH, the program's name in messages, the table read;
            # the program runs in "elsewhere", which has a table of its own.
            ("absolute path through a symlink", box.path("links/hlv"), None, real, own_table),
            ("relative path", "../links/hlv", None, real, own_table),
            ("name in PATH after a missing and an empty entry", "hlv",
             "/nonexistent::" + box.path("links"), real, own_table),
            ("name in PATH, the program's own directory", os.path.basename(box.program),
             box.dir, real, own_table),
            ("name found nowhere", "hlv", "/nonexistent", b"hlv", b"\xa4\x40"),
        ]
        for label, argv0, path, name, table in cases:
            with self.subTest(label):
                env = {"PATH": path} if path is not None else None
                for args, stdin, expected in (
                        (["-version"], b"", VERSION_LINE % name),
                        (["-gb", "-", "-big", "-"], b"\xa1\xa1", table)):
                    result = self.launch(["/proc"], args, argv0=argv0, env=env, input=stdin,
                                         cwd=elsewhere)
                    self.assertEqual((result.stdout, result.stderr, result.returncode),
                                     (expected, b"", 0), args[0])


class DeletedProgram(SparseHostCase):
    def test_program_deleted_before_it_runs_is_named_without_suffix(self):
        # Run through a descriptor of the deleted file: /proc then names it
        # with " (deleted)" behind. Its directory and tables are still there.
        box = self.box
        box.write("halvetgb.cod", b"\xb0\xda\n")
        fd = os.open(box.program, os.O_RDONLY)
        self.addCleanup(os.close, fd)
        os.remove(box.program)
        through_fd = "/proc/self/fd/%d" % fd
        for args, stdin, expected in ((["-version"], b"", VERSION_LINE % box.name()),
                                      (["-gb", "-", "-big", "-"], b"\xa1\xa1", b"\xb0\xda")):
            with self.subTest(args[0]):
                result = subprocess.run([through_fd] + args, pass_fds=[fd], input=stdin,
                                        capture_output=True, env=clean_environment(),
                                        timeout=60)
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 (expected, b"", 0))


class ProgramPathTooLong(SparseHostCase):
    @skip_if_sanitized("the program's path from /proc")
    def test_path_longer_than_the_system_allows(self):
        # 25 directories of 200 characters: neither /proc nor realpath can
        # give a path that long, so the program goes by argv[0] as passed,
        # and finds its table through it, from its own directory.
        fd = os.open(self.box.dir, os.O_RDONLY)
        for _ in range(25):
            os.mkdir("d" * 200, dir_fd=fd)
            inner = os.open("d" * 200, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = inner
        self.addCleanup(os.close, fd)
        for name, content, mode in (("halvetor", None, 0o755),
                                    ("halvetgb.cod", b"\xb0\xda\n", 0o644)):
            if content is None:
                with open(self.box.program, "rb") as f:
                    content = f.read()
            out = os.open(name, os.O_WRONLY | os.O_CREAT, mode, dir_fd=fd)
            os.write(out, content)
            os.close(out)
        for args, stdin, expected in ((["-version"], b"", VERSION_LINE % b"./halvetor"),
                                      (["-gb", "-", "-big", "-"], b"\xa1\xa1", b"\xb0\xda")):
            with self.subTest(args[0]):
                result = subprocess.run(["./halvetor"] + args, input=stdin, capture_output=True,
                                        preexec_fn=lambda: os.fchdir(fd),
                                        env=clean_environment(), timeout=60)
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 (expected, b"", 0))


class ClosedStandardDescriptorsWithoutDev(NamespaceCase):
    """Closed standard descriptors where /dev/null cannot be had: they never
    lead to the user's files, and messages never reach the output file."""

    def test_closed_descriptors_with_an_empty_dev(self):
        box = self.box
        text = box.write("text.txt", b"plain \xa4\x40 text\n")
        whole = self.whole_output(text)
        out = box.path("out.txt")
        cases = [
            # closed, arguments, standard error, status, output file
            ("input and error closed, unknown pair", (0, 2), ["-jis", text, "-ibm", out],
             b"", 0, b""),
            ("input closed, read from it", (0,), ["-big", "-", "-ibm", out],
             box.message(READ_FAILURE), 1, b""),
            ("output closed, written to", (1,), ["-big", text, "-ibm", "-"],
             box.message(WRITE_FAILURE), 1, None),
            ("all three closed, files named", (0, 1, 2), ["-big", text, "-ibm", out],
             b"", 0, whole),
        ]
        for label, closed, args, stderr, status, written in cases:
            with self.subTest(label):
                if box.exists("out.txt"):
                    os.remove(out)
                result = self.launch(["/dev"], args, closed=closed)
                self.assertEqual((result.stderr, result.returncode), (stderr, status))
                if written is not None:
                    self.assertEqual(box.read("out.txt"), written)


class ClosedStandardDescriptors(SparseHostCase):
    @skip_if_sanitized("descriptors of its own")
    def test_no_descriptor_left_to_fill_them(self):
        # Standard input closed and room for no more descriptors than the
        # three: no pipe can be had, and the run ends before anything is
        # opened or written.
        box = self.box
        text = box.write("text.txt", b"plain text\n")
        out = box.path("out.txt")
        result = box.run("-big", text, "-ibm", out, closed=(0,), before_exec=lambda:
                         resource.setrlimit(resource.RLIMIT_NOFILE, (3, 3)))
        self.assertEqual((result.stdout, result.stderr, result.status), (b"", b"", 1))
        self.assertFalse(box.exists("out.txt"))


class FileSystemsOfTheirOwn(NamespaceCase):
    """The same-file check takes the device with the inode: two fresh tmpfs
    mounts give the same inode number to their first files."""

    def test_equal_inode_numbers_on_different_file_systems(self):
        box = self.box
        text = box.write("text.txt", b"plain \xa4\x40 text\n")
        whole = self.whole_output(text)
        a, b = box.path("a"), box.path("b")
        os.mkdir(a)
        os.mkdir(b)
        # Inside the namespace: both mounts, the input in one and an existing
        # output in the other, their inode numbers, the run, then the output.
        script = ('mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && cp "$3" "$1/in.txt" '
                  '&& : >"$2/out.txt" && stat -c %i "$1/in.txt" "$2/out.txt" >&2 '
                  '&& "$4" -big "$1/in.txt" -ibm "$2/out.txt"; status=$?; cat "$2/out.txt"; '
                  'exit $status')
        result = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
             a, b, text, box.program], stdin=subprocess.DEVNULL, capture_output=True,
            env=clean_environment(), timeout=60)
        inodes = result.stderr.split(b"\n")[:2]
        if len(set(inodes)) != 1:
            self.skipTest("fresh tmpfs mounts give different inode numbers here: %r" % inodes)
        self.assertEqual(result.stderr, inodes[0] + b"\n" + inodes[1] + b"\n")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, whole)


if __name__ == "__main__":
    main()
