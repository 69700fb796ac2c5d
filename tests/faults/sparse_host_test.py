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
import shlex
import shutil
import subprocess
import sys
import unittest

from halvetor_support.program import EMULATOR, PROGRAM as PROGRAM_FILE, RUNNER, clean_environment
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

READ_FAILURE = 'Couldn\'t read input file: "-"\n'
WRITE_FAILURE = 'Couldn\'t write output file: "-"\n'
VERSION_LINE = b"%s: Halvetor Version 0.11\r\n"

# Starts the program as the JSON argument says: the standard descriptors to
# close, the directories to step into one by one (a path too long for one
# chdir), the environment, the file to run (by a path, relative ones from
# the current directory, or through a descriptor of it: fexecve) and its
# argument vector (argv[0] included). It runs with -I -S and as the
# interpreter's real file (not a wrapper script), so that nothing before the
# program touches a hidden /dev.
LAUNCHER = """
import json, os, sys
how = json.loads(sys.argv[1])
for fd in how["closed"]:
    os.close(fd)
for step in how.get("steps", ()):
    os.chdir(step)
executable = how["executable"]
if how["through_descriptor"]:
    executable = os.open(executable, os.O_RDONLY)
os.execve(executable, how["argv"], how["env"])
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

    def launch(self, hidden, args, argv0=None, closed=(), env=None, input=b"", cwd=None,
               executable=None, through_descriptor=False, prepare=(), steps=()):
        """Runs the program with each directory in `hidden` covered by an
        empty tmpfs, after the shell lines of `prepare`."""
        setup = " && ".join(["mount -t tmpfs none %s" % shlex.quote(d) for d in hidden] +
                            list(prepare) or ["true"])
        executable = executable or self.box.program
        how = {"closed": list(closed), "steps": list(steps), "env": clean_environment(env),
               "executable": executable, "through_descriptor": through_descriptor,
               "argv": [argv0 or executable] + list(args)}
        return subprocess.run(
            namespace_command(setup, [PYTHON, "-I", "-S", "-c", LAUNCHER, json.dumps(how)]),
            input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            cwd=cwd or self.box.dir, timeout=60)


# Where the build installs the program, then where its Debian package
# does: the program falls back on the first that holds a program file.
INSTALLED_PROGRAMS = [path for path in os.environ.get("HALVETOR_INSTALLED_PROGRAMS", "").split(":")
                      if path]
NOT_FOUND = "Couldn't find the program's own directory, which holds its translation files\n"

# One table's record for GB 2312 A1 A1 in each place a table may be found.
OWN_TABLE, OTHER_TABLE, INSTALLED_TABLE = b"\xb0\xda", b"\xa4\x40", b"\xa5\x40"


@skip_if_sanitized("/proc")
class ProgramPathWithoutProc(NamespaceCase):
    """Without /proc the program finds itself by the file name its caller
    gave exec (AT_EXECFN), made real, then at the place it is installed to;
    never through argv[0], PATH or the current directory, which may lead to
    another program's tables. It runs in "elsewhere", whose copy of the
    program and table a search by argv[0], PATH or the current directory
    would find."""

    def setUp(self):
        super().setUp()
        box = self.box
        box.write("halvetgb.cod", OWN_TABLE + b"\n")
        os.mkdir(box.path("links"))
        os.symlink(box.program, box.path("links/hlv"))
        os.mkdir(box.path("elsewhere"))
        shutil.copy2(box.program, box.path("elsewhere"))
        box.write("elsewhere/halvetgb.cod", OTHER_TABLE + b"\n")
        self.elsewhere = box.path("elsewhere")

    def assert_runs(self, name, table, **how):
        """-version names the program so, and a conversion reads that table."""
        for args, stdin, expected in ((["-version"], b"", VERSION_LINE % name),
                                      (["-gb", "-", "-big", "-"], b"\xa1\xa1", table)):
            result = self.launch(["/proc"], args, input=stdin, cwd=self.elsewhere, **how)
            self.assertEqual((result.stdout, result.stderr, result.returncode),
                             (expected, b"", 0), args[0])

    def test_found_by_the_name_given_to_exec(self):
        box = self.box
        real = box.name()
        cases = [
            # the file given to exec, argv[0], PATH
            ("absolute, through a symlink", box.path("links/hlv"), None, None),
            ("relative, through a symlink", "../links/hlv", None, None),
            ("relative, the file itself", "../" + os.path.basename(box.program), None, None),
            ("argv[0] a bare name that PATH leads to another copy", box.program,
             os.path.basename(box.program), self.elsewhere),
            ("argv[0] the path of another copy", box.program,
             os.path.join(self.elsewhere, os.path.basename(box.program)), None),
            ("argv[0] a name found nowhere", box.program, "hlv", "/nonexistent"),
            ("argv[0] empty", "../links/hlv", "", None),
        ]
        for label, executable, argv0, path in cases:
            with self.subTest(label):
                self.assert_runs(real, OWN_TABLE, executable=executable, argv0=argv0,
                                 env={"PATH": path} if path is not None else None)

    def test_lying_argv0_cannot_cut_the_programs_own_table(self):
        # Found through argv[0] and the current directory, the table
        # beside the program would be an ordinary output.
        box = self.box
        text = box.write("in.txt", b"\xa1\xa1\n")
        result = self.launch(["/proc"], ["-gb", text, "-big", box.path("halvetgb.cod")],
                             argv0="hlv", env={"PATH": "/nonexistent"}, cwd=self.elsewhere)
        self.assertEqual(result.stderr, box.message(
            'Output would overwrite a translation file: "%s"\n' % box.path("halvetgb.cod")))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(box.read("halvetgb.cod"), OWN_TABLE + b"\n")

    def hide_installed(self):
        """Shell lines that cover each place of an installed program there is."""
        return ["mount -t tmpfs none %s" % shlex.quote(os.path.dirname(path))
                for path in INSTALLED_PROGRAMS if os.path.isdir(os.path.dirname(path))]

    def test_after_fexecve_the_installed_program_is_taken(self):
        # AT_EXECFN is /dev/fd/N, which leads nowhere without /proc: the
        # program takes the place it was installed to, with its tables.
        if not INSTALLED_PROGRAMS:
            self.skipTest("the build names no place of an installed program")
        installed = INSTALLED_PROGRAMS[0]
        place = os.path.dirname(installed)
        existing = place
        while not os.path.isdir(existing):
            existing = os.path.dirname(existing)
        table = self.box.write("installed.cod", INSTALLED_TABLE + b"\n")
        prepare = self.hide_installed() + [
            "mount -t tmpfs none %s" % shlex.quote(existing),
            "mkdir -p %s" % shlex.quote(place),
            "cp %s %s" % (shlex.quote(self.box.program), shlex.quote(installed)),
            "cp %s %s" % (shlex.quote(table), shlex.quote(os.path.join(place, "halvetgb.cod")))]
        self.assert_runs(installed.encode(), INSTALLED_TABLE, through_descriptor=True,
                         argv0="hlv", prepare=prepare)

    def test_nothing_found_ends_a_conversion_before_any_file_is_opened(self):
        # fexecve, and no installed program: nothing tells where the
        # program lies. -version still answers, by argv[0]; a conversion
        # ends with one message, its input unopened and no output made.
        box = self.box
        how = {"through_descriptor": True, "argv0": "hlv", "prepare": self.hide_installed(),
               "env": {"PATH": self.elsewhere}}
        result = self.launch(["/proc"], ["-version"], cwd=self.elsewhere, **how)
        self.assertEqual((result.stdout, result.stderr, result.returncode),
                         (VERSION_LINE % b"hlv", b"", 0))
        for args in (["-gb", "missing.txt", "-big", box.path("out.txt")],
                     ["-big", "-", "-ibm", box.path("out.txt")]):
            with self.subTest(args[0]):
                result = self.launch(["/proc"], args, input=b"\xa4\x40", cwd=self.elsewhere,
                                     **how)
                self.assertEqual(result.stderr, b"hlv: " + NOT_FOUND.replace("\n", "\r\n").encode())
                self.assertEqual((result.stdout, result.returncode), (b"", 1))
                self.assertFalse(box.exists("out.txt"))


class DeletedProgram(SparseHostCase):
    """/proc names a program file deleted while it runs with " (deleted)"
    behind its path; a file whose name really ends so keeps it."""

    def assert_runs(self, fd, name):
        # Run through a descriptor of the file, which may be deleted by then;
        # its directory and tables are still there.
        through_fd = "/proc/self/fd/%d" % fd
        for args, stdin, expected in ((["-version"], b"", VERSION_LINE % name),
                                      (["-gb", "-", "-big", "-"], b"\xa1\xa1", b"\xb0\xda")):
            with self.subTest(args[0]):
                result = subprocess.run([through_fd] + args, pass_fds=[fd], input=stdin,
                                        capture_output=True, env=clean_environment(),
                                        timeout=60)
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 (expected, b"", 0))

    def test_deleted_names_and_names_that_end_so(self):
        box = self.box
        box.write("halvetgb.cod", b"\xb0\xda\n")
        really = box.path("hlv (deleted)")
        cases = [
            # label, the file run, whether it is deleted first, what stands
            # beside it then, the name expected
            ("deleted", box.program, True, None, box.program),
            ("deleted, another file named with the suffix beside it", box.program, True,
             box.program + " (deleted)", box.program),
            ("named with the suffix", really, False, None, really),
            ("named with the suffix, then deleted", really, True, None, really),
        ]
        for label, program, deleted, beside, name in cases:
            with self.subTest(label):
                if not os.path.exists(program):
                    shutil.copy2(PROGRAM_FILE, program)
                fd = os.open(program, os.O_RDONLY)
                try:
                    if deleted:
                        os.remove(program)
                    if beside:
                        shutil.copy2(PROGRAM_FILE, beside)
                    self.assert_runs(fd, name.encode())
                finally:
                    os.close(fd)
                    for path in (program, beside):
                        if path and os.path.exists(path) and path != box.program:
                            os.remove(path)


class LongProgramPaths(SparseHostCase):
    """A program deep in directories: the tables are opened in the program's
    directory, not by a path that could pass the system's limit."""

    def deep_directory(self, levels=None, length=None):
        """A descriptor of a new directory below the sandbox, `levels`
        directories of 200 characters deep, or one whose path is `length`
        characters long; and that path with its final slash."""
        fd = os.open(self.box.dir, os.O_RDONLY)
        names = ["d" * 200] * (levels or 0)
        if length is not None:
            # Each name with its slash; a letter of its own for each length.
            letter = chr(ord("a") + length % 26)
            left = length - len(self.box.dir)
            while left > 250:
                names.append(letter * 200)
                left -= 201
            names.append(letter * (left - 1))
        for name in names:
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = inner
        self.addCleanup(os.close, fd)
        for name, content, mode in (("halvetor", None, 0o755),
                                    ("halvetgb.cod", b"\xb0\xda\n", 0o644),
                                    ("halvetgb.wrd", b"\xa1\xa1\xa1\xa1\t\xa4\xa4\xa4\xa4\n", 0o644)):
            if content is None:
                with open(self.box.program, "rb") as f:
                    content = f.read()
            out = os.open(name, os.O_WRONLY | os.O_CREAT, mode, dir_fd=fd)
            os.write(out, content)
            os.close(out)
        return fd, "/".join([self.box.dir] + names) + "/"

    def run_in(self, fd, args, stdin=b"", argv0="./halvetor", env=None):
        return subprocess.run([argv0] + args, executable="./halvetor", input=stdin,
                              capture_output=True, preexec_fn=lambda: os.fchdir(fd),
                              env=dict(clean_environment(), **(env or {})), timeout=60)

    @skip_if_sanitized("the program's path from /proc")
    def test_path_longer_than_the_system_allows(self):
        # 25 directories of 200 characters: neither /proc nor realpath can
        # give a path that long, so the program goes by the file name given
        # to exec as it was given (the program file itself, no symlink),
        # whatever argv[0] says, and finds its table from its own directory.
        fd, _ = self.deep_directory(levels=25)
        for args, stdin, expected in ((["-version"], b"", VERSION_LINE % b"./halvetor"),
                                      (["-gb", "-", "-big", "-"], b"\xa1\xa1", b"\xb0\xda")):
            with self.subTest(args[0]):
                result = self.run_in(fd, args, stdin, argv0="hlv")
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 (expected, b"", 0))

    @skip_if_sanitized("the program's path from /proc")
    def test_started_through_a_symlink_in_a_path_too_long(self):
        # The link is followed to the program file from the link's own
        # directory, and that file proves to be the one running: the table
        # beside the program is read and guarded, never one beside a link.
        fd, _ = self.deep_directory(levels=25)
        os.mkdir("links", dir_fd=fd)
        for link, target in (("hlv", "halvetor"), ("links/hlv", "../halvetor"),
                             ("links/chain", "../hlv")):
            os.symlink(target, link, dir_fd=fd)
        stray = os.open("links/halvetgb.cod", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.write(stray, b"\xa4\x40\n")
        os.close(stray)
        for link, name in (("./hlv", b"./halvetor"), ("links/hlv", b"links/../halvetor"),
                           ("links/chain", b"links/../halvetor")):
            with self.subTest(link):
                for args, stdin, expected in (
                        (["-version"], b"", (VERSION_LINE % name, b"", 0)),
                        (["-gb", "-", "-big", "-"], b"\xa1\xa1", (b"\xb0\xda", b"", 0)),
                        (["-gb", "-", "-big", "halvetgb.cod"], b"\xa1\xa1",
                         (b"", name + b": Output would overwrite a translation file: "
                          b'"halvetgb.cod"\r\n', 1))):
                    result = subprocess.run(["hlv"] + args, executable=link, input=stdin,
                                            capture_output=True, env=clean_environment(),
                                            preexec_fn=lambda: os.fchdir(fd), timeout=60)
                    self.assertEqual((result.stdout, result.stderr, result.returncode), expected,
                                     args[0])
                table = os.open("halvetgb.cod", os.O_RDONLY, dir_fd=fd)
                self.assertEqual(os.read(table, 100), b"\xb0\xda\n")
                os.close(table)

    def test_directory_just_short_of_the_limit(self):
        # The program's path fits the system's 4,095 characters, but its
        # directory and a table's name together do not: the table is still
        # read, and still refused as output, by any name.
        for length in range(4083, 4087):
            with self.subTest(length=length):
                fd, directory = self.deep_directory(length=length)
                self.assertEqual(len(directory), length + 1)
                result = self.run_in(fd, ["-gb", "-", "-big", "-"], b"\xa1\xa1")
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 (b"\xb0\xda", b"", 0))
                # The word file is read from the same directory, by its name.
                result = self.run_in(fd, ["-gb", "-", "-big", "-"], b"\xa1\xa1\xa1\xa1",
                                     env={"HALVWORDS": "on"})
                self.assertEqual((result.stdout, result.stderr, result.returncode),
                                 (b"\xa4\xa4\xa4\xa4", b"", 0))
                result = self.run_in(fd, ["-gb", "-", "-big", "halvetgb.cod"], b"\xa1\xa1")
                self.assertEqual(result.stderr, (directory + "halvetor: Output would overwrite a "
                                 'translation file: "halvetgb.cod"\r\n').encode())
                self.assertEqual(result.returncode, 1)
                table = os.open("halvetgb.cod", os.O_RDONLY, dir_fd=fd)
                self.assertEqual(os.read(table, 100), b"\xb0\xda\n")
                os.close(table)


@skip_if_sanitized("the program's path from /proc")
class LongPathBesideAnInstalledCopy(NamespaceCase):
    """A program whose path is too long for /proc to give, with an installed
    copy where the build installs it: the copy is never taken for the
    program running, whose own table is read, or which stops where it
    cannot tell its own place."""

    deep_directory = LongProgramPaths.deep_directory

    def test_installed_copy_never_stands_in(self):
        if not INSTALLED_PROGRAMS:
            self.skipTest("the build names no place of an installed program")
        box = self.box
        installed = INSTALLED_PROGRAMS[0]
        place = os.path.dirname(installed)
        existing = place
        while not os.path.isdir(existing):
            existing = os.path.dirname(existing)
        table = box.write("installed.cod", INSTALLED_TABLE + b"\n")
        prepare = [
            "mount -t tmpfs none %s" % shlex.quote(existing),
            "mkdir -p %s" % shlex.quote(place),
            "cp %s %s" % (shlex.quote(box.program), shlex.quote(installed)),
            "cp %s %s" % (shlex.quote(table), shlex.quote(os.path.join(place, "halvetgb.cod")))]
        fd, path = self.deep_directory(levels=25)
        os.symlink("halvetor", "hlv", dir_fd=fd)
        steps = path[len(box.dir) + 1:].rstrip("/").split("/")
        cases = [
            # how it starts, the run's arguments, what it gives
            ("through a symlink", {"executable": "./hlv"}, ["-gb", "-", "-big", "-"],
             (b"\xb0\xda", b"", 0)),
            ("through a symlink", {"executable": "./hlv"}, ["-version"],
             (VERSION_LINE % b"./halvetor", b"", 0)),
            # /dev/fd/N leads to the file only through a path too long.
            ("through a descriptor", {"executable": "./halvetor", "through_descriptor": True,
                                      "argv0": "hlv"}, ["-gb", "-", "-big", "-"],
             (b"", b"hlv: " + NOT_FOUND.replace("\n", "\r\n").encode(), 1)),
        ]
        for label, how, args, expected in cases:
            with self.subTest(label, args=args[0]):
                result = self.launch([], args, input=b"\xa1\xa1", steps=steps, prepare=prepare,
                                     **how)
                self.assertEqual((result.stdout, result.stderr, result.returncode), expected)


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
