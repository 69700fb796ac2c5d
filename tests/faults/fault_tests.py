#!/usr/bin/env python3
"""Failures of the streams, through the real program: outputs that cannot be
written, closed pipes, reads that fail, translation files that are no good
and inputs cut off after a lead byte.

Each case copies the program into a fresh temporary directory (it looks for
its translation files beside itself), sets every standard stream of the
child itself and compares messages byte for byte, CR LF included. Inputs
meant to span several stream buffers are sized from the program's buffer
size.
"""

import os
import shutil
import signal
import subprocess
import unittest

from halvetor_support.program import skip_under_emulator, stream_buffer_size, without_leak_checks
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

WRITE_FAILURE = b'%s: Couldn\'t write output file: "%s"\r\n'
READ_FAILURE = b'%s: Couldn\'t read input file: "%s"\r\n'
TABLE_FAILURE = b'%s: Couldn\'t open translation file: "%s"\r\n'
END_MARK_WARNING = b"%s: Input ended at a byte 0x1A at offset %s; %s more bytes were not read\r\n"

# Default substitutes ("fat_equal"): Big5 21 7E, IBM 555 22 2E.
BIG_5_SUBSTITUTE = b"\x21\x7e"
IBM_555_SUBSTITUTE = b"\x22\x2e"


def lines_filling(line, buffers):
    """Copies of a line that fill about the given number of the program's
    stream buffers."""
    return line * int(buffers * stream_buffer_size() / len(line))


def ptrace_works():
    if shutil.which("strace") is None:
        return False, "strace is not installed"
    probe = subprocess.run(["strace", "-o", "/dev/null", "true"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return False, "strace cannot trace here (ptrace not permitted): %s" % probe.stderr.decode(
            errors="replace").strip()
    return True, ""


class ProgramCase(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox(prefix="halvetor_faults_")
        self.addCleanup(self.box.close)
        self.dir = self.box.dir
        self.program = self.box.program
        self.path = self.box.path
        self.write = self.box.write
        self.read = self.box.read

    def run_program(self, args, stdin=None, stdout=None, stderr=None, closed=(),
                    before_exec=None, env=None, wrapper=(), timeout=60):
        """Runs the program; standard input is /dev/null unless given."""
        return self.box.run(*args, stdin=stdin, stdout=stdout, stderr=stderr, closed=closed,
                            before_exec=before_exec, env=env, wrapper=wrapper, timeout=timeout)

    def whole_output(self, text):
        """What the program writes for the Big5 text converted into IBM 555
        through standard output, with nothing failing."""
        result = self.run_program(["-big", text, "-ibm", "-"])
        self.assertEqual((result.status, result.stderr), (0, b""))
        return result.stdout

    def message(self, template, *subjects):
        return template % ((self.box.name(),) + tuple(
            subject.encode() if isinstance(subject, str) else subject for subject in subjects))


class WriteFailures(ProgramCase):
    """The first failed write ends the run: one message, status 1."""

    def test_output_that_cannot_be_written(self):
        small = self.write("small.txt", b"some text\n")
        large = self.write("large.txt", lines_filling(b"0123456789abcde\n", 4))
        cases = [
            ("file /dev/full", ["-big", small, "-ibm", "/dev/full"], "/dev/full", None),
            ("file /dev/full, many buffers", ["-big", large, "-ibm", "/dev/full"], "/dev/full", None),
            ("standard output /dev/full", ["-big", small, "-ibm", "-"], "-", "full"),
            ("standard output /dev/full, many buffers", ["-big", large, "-ibm", "-"], "-", "full"),
            ("standard input to /dev/full", ["-big", "-", "-ibm", "-"], "-", "full"),
            ("-version into /dev/full", ["-version"], "-", "full"),
            ("-help into /dev/full", ["-help"], "-", "full"),
            ("conversion, standard output closed", ["-big", small, "-ibm", "-"], "-", "closed"),
            ("-version, standard output closed", ["-version"], "-", "closed"),
            ("-help, standard output closed", ["-help"], "-", "closed"),
        ]
        for label, args, subject, stdout in cases:
            with self.subTest(label):
                with open(small, "rb") as stdin, open("/dev/full", "wb") as full:
                    result = self.run_program(
                        args, stdin=stdin,
                        stdout=full if stdout == "full" else subprocess.DEVNULL,
                        closed=(1,) if stdout == "closed" else ())
                self.assertEqual(result.stderr, self.message(WRITE_FAILURE, subject))
                self.assertEqual(result.status, 1)

    def test_write_failing_part_way(self):
        # Large outputs are written by a second thread while the next buffer
        # fills; the third write fails there. What the first two wrote stays,
        # and the run ends with one message.
        usable, reason = ptrace_works()
        if not usable:
            self.skipTest(reason)
        text = self.write("text.txt", lines_filling(b"line of text \xa4\x40\xa4\x41\n", 12))
        whole = self.whole_output(text)
        out = self.path("out.txt")
        result = self.run_program(
            ["-big", text, "-ibm", out],
            env=without_leak_checks(),
            wrapper=["strace", "-f", "-qq", "-o", "/dev/null", "-P", out, "-e", "trace=write",
                     "-e", "inject=write:error=ENOSPC:when=3"])
        self.assertEqual(result.stderr, self.message(WRITE_FAILURE, out))
        self.assertEqual(result.status, 1)
        written = self.read("out.txt")
        self.assertGreater(len(written), 0)
        self.assertLess(len(written), len(whole))
        self.assertEqual(written, whole[:len(written)])

    def test_read_failing_after_a_write_failed(self):
        # The write failed first, even though it was found out only when the
        # read had failed too: its message is the one given.
        usable, reason = ptrace_works()
        if not usable:
            self.skipTest(reason)
        text = self.write("text.txt", lines_filling(b"line of text \xa4\x40\xa4\x41\n", 12))
        result = self.run_program(
            ["-big", text, "-ibm", "/dev/full"],
            env=without_leak_checks(),
            wrapper=["strace", "-f", "-qq", "-o", "/dev/null", "-P", text, "-e", "trace=read",
                     "-e", "inject=read:error=EIO:when=2"])
        self.assertEqual(result.stderr, self.message(WRITE_FAILURE, "/dev/full"))
        self.assertEqual(result.status, 1)

    def test_only_the_first_of_a_read_and_a_write_failure_is_reported(self):
        # Standard input, read in place, into /dev/full; its second read
        # fails. A short text is still in the buffer when the read fails:
        # the last flush fails after the read message and adds none. 720,000
        # bytes of DOS text fill the output buffer first, so a write is
        # failing behind when the read fails: that write came first.
        usable, reason = ptrace_works()
        if not usable:
            self.skipTest(reason)
        cases = [
            ("read error, then the last flush fails", b"text \xa4\x40\r\n" * 100, READ_FAILURE),
            ("write failing behind, then the read error",
             lines_filling(b"line of text \xa4\x40\xa4\x41\r\n", 2.75), WRITE_FAILURE),
        ]
        for label, data, expected in cases:
            with self.subTest(label):
                text = self.write("text.txt", data)
                with open(text, "rb") as stdin, open("/dev/full", "wb") as full:
                    result = self.run_program(
                        ["-big", "-", "-ibm", "-"], stdin=stdin, stdout=full,
                        env=without_leak_checks(),
                        wrapper=["strace", "-f", "-qq", "-o", "/dev/null", "-P", text,
                                 "-e", "trace=read", "-e", "inject=read:error=EIO:when=2"])
                self.assertEqual(result.stderr, self.message(expected, "-"))
                self.assertEqual(result.status, 1)

    def test_failing_standard_error_is_ignored(self):
        # Only the status tells: the message itself cannot be written.
        text = self.write("text.txt", b"\xa4\x40\n")
        cases = [
            ("missing translation file", ["-gb", text, "-big", self.path("out")], 1),
            ("unknown pair", ["-jis", text, "-ibm", self.path("out")], 0),
            ("wrong number of arguments", [], 1),
        ]
        for label, args, status in cases:
            with self.subTest(label, stderr="/dev/full"), open("/dev/full", "wb") as full:
                result = self.run_program(args, stdout=subprocess.DEVNULL, stderr=full)
                self.assertEqual(result.status, status)
            with self.subTest(label, stderr="closed"):
                result = self.run_program(args, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, closed=(2,))
                self.assertEqual(result.status, status)


class ClosedPipe(ProgramCase):
    """A reader that went away: by default the signal ends the process, as
    for any filter; with SIGPIPE ignored the failed write is reported."""

    def run_into_closed_pipe(self, args, disposition):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            def set_disposition():
                signal.signal(signal.SIGPIPE, disposition)
            return self.run_program(args, stdout=write_end, before_exec=set_disposition)
        finally:
            os.close(write_end)

    def test_closed_pipe(self):
        text = self.write("text.txt", b"plain text\n" * 50000)
        for args in (["-big", text, "-ibm", "-"], ["-version"], ["-help"]):
            with self.subTest(args=args[0], sigpipe="default"):
                result = self.run_into_closed_pipe(args, signal.SIG_DFL)
                self.assertEqual(result.status, -signal.SIGPIPE)
                self.assertEqual(result.stderr, b"")
            with self.subTest(args=args[0], sigpipe="ignored"):
                result = self.run_into_closed_pipe(args, signal.SIG_IGN)
                self.assertEqual(result.stderr, self.message(WRITE_FAILURE, "-"))
                self.assertEqual(result.status, 1)


@skip_under_emulator("qemu-user starts a thread of its own, which the process limit of one "
                     "refuses before the program runs")
class NoHelperThreads(ProgramCase):
    """Where no thread can be started, a large file is read and written in
    place, with the same result. A process limit of one, for an unprivileged
    user, refuses every thread."""

    NOBODY = "65534"

    def limited(self, args):
        return ["prlimit", "--nproc=1", "setpriv", "--reuid=" + self.NOBODY,
                "--regid=" + self.NOBODY, "--clear-groups"] + args

    def test_large_file_without_threads(self):
        if os.geteuid() != 0 or not shutil.which("prlimit") or not shutil.which("setpriv"):
            self.skipTest("needs root, prlimit and setpriv")
        # The limit must bite: under it, a shell cannot start a child either.
        probe = subprocess.run(self.limited(["/bin/sh", "-c", "/bin/true"]),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            self.skipTest("a process limit of one does not refuse threads here")
        os.chmod(self.dir, 0o755)
        outputs = self.path("outputs")
        os.mkdir(outputs)
        os.chmod(outputs, 0o777)
        text = self.write("text.txt", lines_filling(b"line of text \xa4\x40\xa4\x41\r\n", 12))
        os.chmod(text, 0o644)
        whole = self.whole_output(text)
        out = os.path.join(outputs, "out.txt")
        result = self.run_program(["-big", text, "-ibm", out], wrapper=self.limited([]),
                                  env=without_leak_checks())
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), whole)

    def test_refused_thread_is_not_asked_for_again(self):
        # 32 buffers each way: the reader and the writer are each refused
        # once, then the whole run goes on in place.
        if os.geteuid() != 0 or not shutil.which("prlimit") or not shutil.which("setpriv"):
            self.skipTest("needs root, prlimit and setpriv")
        usable, reason = ptrace_works()
        if not usable:
            self.skipTest(reason)
        os.chmod(self.dir, 0o755)
        outputs = self.path("outputs")
        os.mkdir(outputs)
        os.chmod(outputs, 0o777)
        text = self.write("text.txt", lines_filling(b"line of text \xa4\x40\xa4\x41\r\n", 32))
        os.chmod(text, 0o644)
        whole = self.whole_output(text)
        out = os.path.join(outputs, "out.txt")
        trace = self.path("trace")
        result = self.run_program(
            ["-big", text, "-ibm", out], env=without_leak_checks(),
            wrapper=["strace", "-f", "-qq", "-o", trace, "-e", "trace=clone,clone3"]
            + self.limited([]))
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), whole)
        with open(trace) as f:
            refusals = [line for line in f if "CLONE_THREAD" in line and "EAGAIN" in line]
        if not refusals:
            self.skipTest("a process limit of one does not refuse threads here")
        self.assertEqual(len(refusals), 2, "".join(refusals))


class ReadFailures(ProgramCase):
    """A read error is no end of input: the read message, status 1, and what
    was already converted stays."""

    def test_input_whose_reads_fail(self):
        # /proc/self/mem read from offset 0: the first page is never mapped.
        out = self.path("out.txt")
        result = self.run_program(["-big", "/proc/self/mem", "-ibm", out])
        self.assertEqual(result.stderr, self.message(READ_FAILURE, "/proc/self/mem"))
        self.assertEqual(result.status, 1)
        self.assertEqual(self.read("out.txt"), b"")

    def test_standard_input_that_is_a_directory(self):
        fd = os.open(self.dir, os.O_RDONLY | os.O_DIRECTORY)
        try:
            result = self.run_program(["-big", "-", "-ibm", "-"], stdin=fd)
        finally:
            os.close(fd)
        self.assertEqual(result.stderr, self.message(READ_FAILURE, "-"))
        self.assertEqual(result.status, 1)
        self.assertEqual(result.stdout, b"")

    def test_standard_input_closed(self):
        # The program fills the closed descriptor so that reading it fails.
        result = self.run_program(["-big", "-", "-ibm", "-"], closed=(0,))
        self.assertEqual(result.stderr, self.message(READ_FAILURE, "-"))
        self.assertEqual(result.status, 1)
        self.assertEqual(result.stdout, b"")

    def test_read_error_in_the_middle_of_the_input(self):
        usable, reason = ptrace_works()
        if not usable:
            self.skipTest(reason)
        # Several buffers of text with pairs and line ends; the second read fails.
        data = lines_filling(b"line of text \xa4\x40\xa4\x41\n", 3.2)
        text = self.write("text.txt", data)
        out = self.path("out.txt")
        expected_whole = self.whole_output(text)
        for label, args in (("file", ["-big", text, "-ibm", out]),
                            ("standard input", ["-big", "-", "-ibm", out])):
            with self.subTest(label), open(text, "rb") as stdin:
                result = self.run_program(
                    args, stdin=stdin,
                    env=without_leak_checks(),
                    # -f: a named file is read ahead by a second thread.
                    wrapper=["strace", "-f", "-qq", "-o", "/dev/null", "-P", text, "-e",
                             "trace=read", "-e", "inject=read:error=EIO:when=2"])
                subject = text if label == "file" else "-"
                self.assertEqual(result.stderr, self.message(READ_FAILURE, subject))
                self.assertEqual(result.status, 1)
                written = self.read("out.txt")
                self.assertGreater(len(written), 0)
                self.assertLess(len(written), len(expected_whole))
                self.assertEqual(written, expected_whole[:len(written)])


def records(count, make):
    return b"".join(make(n) + b"\n" for n in range(1, count + 1))


class TranslationFiles(ProgramCase):
    """Translation files that are no good: refused with the open message
    when they cannot be read, taken by the record rules otherwise."""

    def test_file_that_cannot_be_read(self):
        os.mkdir(self.path("halvetgb.cod"))
        os.symlink("/proc/self/mem", self.path("halvetbg.cod"))
        text = self.write("text.txt", b"\xb0\xa1\n")
        for label, coding, name in (("directory", "-gb", "halvetgb.cod"),
                                    ("reads fail", "-big", "halvetbg.cod"),
                                    ("missing", "-jis", "halvetjb.cod")):
            with self.subTest(label):
                out = self.path("out_" + name)
                target = "-big" if coding != "-big" else "-gb"
                result = self.run_program([coding, text, target, out])
                self.assertEqual(result.stderr, self.message(TABLE_FAILURE, self.path(name)))
                self.assertEqual(result.status, 1)
                self.assertFalse(os.path.lexists(out))

    def test_read_error_while_loading(self):
        usable, reason = ptrace_works()
        if not usable:
            self.skipTest(reason)
        table = self.write("halvetbg.cod", records(94 * 157, lambda n: b"\xb0\xa1"))
        text = self.write("text.txt", b"\xa4\x40\n")
        out = self.path("out.txt")
        result = self.run_program(
            ["-big", text, "-gb", out],
            env=without_leak_checks(),
            wrapper=["strace", "-qq", "-o", "/dev/null", "-P", table, "-e", "trace=read",
                     "-e", "inject=read:error=EIO:when=2"])
        self.assertEqual(result.stderr, self.message(TABLE_FAILURE, table))
        self.assertEqual(result.status, 1)
        self.assertFalse(os.path.lexists(out))

    def test_file_that_is_short_or_oversize(self):
        # GB 2312 A1 A1 is entry 1, A1 A2 entry 2, FE FE entry 8,836; Big5
        # FE FE is entry 14,758, the last the lookups reach.
        oversize = records(30000, lambda n: bytes([0xA1 + n % 90, 0xA1 + n % 93]))
        big_5_last = bytes([0xA1 + 14758 % 90, 0xA1 + 14758 % 93])
        cases = [
            ("empty", "halvetgb.cod", b"", "-gb", "-big", b"\xa1\xa1\xa1\xa2", b"\xff\xff\x00\x00"),
            ("cut inside a record", "halvetgb.cod", b"AB\nC", "-gb", "-big",
             b"\xa1\xa1\xa1\xa2\xa1\xa3", b"ABC\xff\x00\x00"),
            ("oversize", "halvetbg.cod", oversize, "-big", "-gb", b"\xfe\xfe", big_5_last),
            ("never ends", "halvetjg.cod", None, "-jis", "-gb", b"\xa1\xa1\xfe\xfe", b"\0\0\0\0"),
        ]
        for label, name, table, first, second, data, expected in cases:
            with self.subTest(label):
                if table is None:
                    os.symlink("/dev/zero", self.path(name))
                else:
                    self.write(name, table)
                with open(self.write("in_" + name, data), "rb") as stdin:
                    result = self.run_program([first, "-", second, "-"], stdin=stdin, timeout=30)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)
                self.assertEqual(result.stdout, expected)
                os.remove(self.path(name))


class CutOffPairs(ProgramCase):
    """A lead byte that the end of the input cuts off becomes the target's
    substitute, two bytes; the run ends with status 0."""

    def test_lead_byte_at_the_end(self):
        self.write("halvetgb.cod", records(94 * 94, lambda n: b"\xa4\x40"))
        # The input, and for a file the offset of the 0x1A that ended it
        # early and the count of bytes behind it.
        cases = [
            ("end of input", b"ab\xa4", None),
            ("0x1A", b"ab\xa4\x1a\xa4\x40", ("3", "2")),
            ("carriage return and the end", b"ab\xa4\r", None),
            ("carriage returns, 0x1A", b"ab\xa4\r\r\x1a\n", ("5", "1")),
        ]
        for label, data, ended_early in cases:
            for first, second, substitute in (("-big", "-ibm", IBM_555_SUBSTITUTE),
                                              ("-gb", "-big", BIG_5_SUBSTITUTE)):
                for how in ("file", "pipe"):
                    with self.subTest(label, pair=first + second, input=how):
                        if how == "file":
                            source = self.write("in.txt", data)
                            result = self.run_program([first, source, second, "-"])
                        else:
                            result = self.run_pipe([first, "-", second, "-"], data)
                        if how == "file" and ended_early:
                            self.assertEqual(result.stderr, self.message(
                                END_MARK_WARNING, *ended_early))
                        else:
                            self.assertEqual(result.stderr, b"")
                        self.assertEqual(result.status, 0)
                        self.assertEqual(result.stdout, b"ab" + substitute)

    def run_pipe(self, args, data):
        return self.run_program(args, stdin=data)


if __name__ == "__main__":
    main()
