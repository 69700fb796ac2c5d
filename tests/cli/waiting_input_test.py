"""Input that waits: a terminal or a pipe fed line by line. Each line's
converted text comes out before the next line is given, to standard output
or into a named output file; the run still ends at the end of the input
with status 0."""

import os
import pty
import select
import subprocess
import termios
import time
import unittest

from halvetor_support.program import FILE_NAME, clean_environment, command, skip_on_windows
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox
from words_test import A, B, C, D, WORDS, X, by_table, sandbox

# Big5 lines, converted to IBM 555 by arithmetic: no table needed.
LINES = [b"\xa4\x40 first line\n", b"second \xa4\x41 line\n", b"\xa4\x40\xa4\x41\n"]

# How long a line's output may take before the test gives up on it. The
# program needs microseconds; this only keeps a program that holds its
# output back from hanging the suite.
PATIENCE_SECONDS = 20


class InputFeed:
    """Where the test types the input: a pipe, or the master side of a
    pseudo-terminal whose other side is the program's standard input."""

    def __init__(self, kind):
        self.kind = kind
        if kind == "terminal":
            self.writer, self.program_side = pty.openpty()
            # No echo: only the program writes back.
            attributes = termios.tcgetattr(self.program_side)
            attributes[3] &= ~termios.ECHO
            termios.tcsetattr(self.program_side, termios.TCSANOW, attributes)
        else:
            self.program_side, self.writer = os.pipe()
            # A parent that polls may leave its pipe so: a read with no
            # bytes there gives EAGAIN instead of waiting.
            if kind == "non-blocking pipe":
                os.set_blocking(self.program_side, False)

    def started(self):
        os.close(self.program_side)

    def type(self, line):
        os.write(self.writer, line)

    def end(self):
        # At the start of a line, the terminal's end-of-file character makes
        # the program's read give 0 bytes; a pipe ends when it is closed.
        if self.kind == "terminal":
            os.write(self.writer, bytes([termios.tcgetattr(self.writer)[6][termios.VEOF][0]]))
        else:
            os.close(self.writer)
            self.writer = None

    def close(self):
        if self.writer is not None:
            os.close(self.writer)


def read_from_pipe(fd, count, deadline):
    """Up to `count` bytes from the pipe, as many as come before the deadline."""
    got = b""
    while len(got) < count:
        ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
        if not ready:
            break
        piece = os.read(fd, count - len(got))
        if not piece:
            break
        got += piece
    return got


def read_available(fd, wait=0.2):
    """What the pipe holds after a short wait, without waiting for more."""
    got = b""
    while select.select([fd], [], [], wait)[0]:
        piece = os.read(fd, 1 << 16)
        if not piece:
            break
        got += piece
        wait = 0
    return got


def read_from_file(path, count, deadline):
    """The file's first `count` bytes once it has them, or what it has at the
    deadline."""
    while True:
        got = b""
        if os.path.exists(path):  # the program may not have made it yet
            with open(path, "rb") as f:
                got = f.read(count)
        if len(got) >= count or time.monotonic() >= deadline:
            return got
        time.sleep(0.01)


def conversation(box, feed, arguments, env, steps):
    """Runs the program on the feed as its standard input; steps(child) types
    the input and checks what comes out. Then the input ends, and the run's
    last output, its messages and its status are given."""
    child = None
    try:
        child = subprocess.Popen(command(box.program, arguments), stdin=feed.program_side,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                 cwd=box.dir)
        feed.started()
        steps(child)
        feed.end()
        rest, errors = child.communicate(timeout=PATIENCE_SECONDS)
    finally:
        feed.close()
        if child is not None and child.poll() is None:
            child.kill()
            child.communicate()
    return rest, errors, child.returncode


class OutputKeepsPaceWithInput(unittest.TestCase):
    def test_each_line_comes_out_before_the_next_is_given(self):
        for feed_kind in ("terminal", "pipe", "non-blocking pipe"):
            for output in ("-", "out.txt"):
                if feed_kind != "pipe" and FILE_NAME.endswith(".exe"):
                    # A pseudo-terminal is no console for a Windows program,
                    # and Windows pipes have no non-blocking mode.
                    continue
                with self.subTest(input=feed_kind, output=output), Sandbox() as box:
                    self.converse(box, InputFeed(feed_kind), output)

    def converse(self, box, feed, output):
        expected = [box.convert("-big", "-ibm", line).stdout for line in LINES]
        done = b""

        def type_lines(child):
            nonlocal done
            for number, (line, converted) in enumerate(zip(LINES, expected), 1):
                feed.type(line)
                done += converted
                deadline = time.monotonic() + PATIENCE_SECONDS
                if output == "-":
                    got = done[:-len(converted)] + read_from_pipe(
                        child.stdout.fileno(), len(converted), deadline)
                else:
                    got = read_from_file(box.path(output), len(done), deadline)
                self.assertEqual(got, done, "line %d did not come out before the next" % number)

        ending = conversation(box, feed, ["-big", "-", "-ibm", output], clean_environment(),
                              type_lines)
        self.assertEqual(ending, (b"", b"", 0))
        if output != "-":
            self.assertEqual(box.read(output), done)


class NonBlockingOutput(unittest.TestCase):
    @skip_on_windows("Windows pipes have no non-blocking mode")
    def test_output_pipe_left_non_blocking_waits_for_its_reader(self):
        # Far more than a pipe holds, into a pipe whose reader starts late:
        # each write that would wait gives EAGAIN, and the program waits.
        line = b"\xa4\x40 some text\n"
        with Sandbox() as box:
            data, expected = line * 100000, box.convert("-big", "-ibm", line).stdout * 100000
            box.write("in", data)
            read_end, write_end = os.pipe()
            os.set_blocking(write_end, False)
            try:
                child = subprocess.Popen(command(box.program, ["-big", "in", "-ibm", "-"]),
                                         stdin=subprocess.DEVNULL, stdout=write_end,
                                         stderr=subprocess.PIPE, env=clean_environment(),
                                         cwd=box.dir)
                os.close(write_end)
                write_end = None
                time.sleep(0.5)  # the pipe fills meanwhile
                got = b""
                while True:
                    piece = os.read(read_end, 1 << 16)
                    if not piece:
                        break
                    got += piece
                errors = child.stderr.read()
                child.wait(timeout=PATIENCE_SECONDS)
            finally:
                os.close(read_end)
                if write_end is not None:
                    os.close(write_end)
            self.assertEqual((errors, child.returncode), (b"", 0))
            self.assertTrue(got == expected, "the output differs from the conversion")


class WordsKeepPaceWithInput(unittest.TestCase):
    """With words on, what is written before each wait is the conversion of
    the whole input as far as no character still to come can change it:
    never more, and at the end of a line or of a run of double-byte
    characters, all of it."""

    # Pieces of input; True where the piece ends a run (a line end or a
    # single-byte character), after which everything given is written.
    PIECES = [
        (A, False), (B, False), (C, False), (D, False),
        (B, False), (C, False), (X, False), (b" ", True),
        (A, False), (b"\n", True),
        (A + B + C + b"\n", True),
    ]

    def test_pieces_through_a_pipe_and_lines_at_a_terminal(self):
        for feed_kind in ("pipe", "terminal"):
            if feed_kind == "terminal" and FILE_NAME.endswith(".exe"):
                continue  # a pseudo-terminal is no console for a Windows program
            pieces = self.PIECES
            if feed_kind == "terminal":
                # A terminal hands the program whole lines.
                pieces = [(A + B + C + D + B + C + X + b" " + A + b"\n", True),
                          (A + B + C + b"\n", True)]
            with self.subTest(input=feed_kind), sandbox() as box:
                self.converse(box, InputFeed(feed_kind), pieces)

    def converse(self, box, feed, pieces):
        words_on = clean_environment({"HALVWORDS": "on"})

        def converted(text):
            return box.run("-gb", "-", "-big", "-", stdin=text, env={"HALVWORDS": "on"}).stdout

        whole = converted(b"".join(piece for piece, _ in pieces))

        def type_pieces(child):
            done = b""
            given = b""
            for number, (piece, ends_run) in enumerate(pieces, 1):
                feed.type(piece)
                given += piece
                deadline = time.monotonic() + PATIENCE_SECONDS
                if ends_run:
                    # Everything given so far is written: as much as the
                    # conversion of the input up to here gives.
                    wanted = converted(given)
                    done += read_from_pipe(child.stdout.fileno(), len(wanted) - len(done),
                                           deadline)
                    self.assertEqual(done, wanted, "piece %d did not end its run" % number)
                else:
                    done += read_available(child.stdout.fileno())
                self.assertTrue(whole.startswith(done),
                                "piece %d wrote what the whole input does not" % number)

        ending = conversation(box, feed, ["-gb", "-", "-big", "-"], words_on, type_pieces)
        self.assertEqual(ending, (b"", b"", 0))


if __name__ == "__main__":
    main()
