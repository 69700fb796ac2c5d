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
    """With words on, what is written before each wait is the parse of the
    whole input up to the first character whose longest word depends on
    what is still to come, and no more is held."""

    # A piece of input, and what comes out once it is given.
    PIECES = [
        (A, b""), (B, b""), (C, b""), (D, WORDS[A + B + C + D]),
        (B, b""), (C, b""), (X, by_table(B) + WORDS[C + X]),
        (A, b""), (b"\n", by_table(A) + b"\r\n"),
        (A + B + C + b"\n", WORDS[A + B] + by_table(C) + b"\r\n"),
    ]

    def test_pieces_through_a_pipe_and_lines_at_a_terminal(self):
        for feed_kind in ("pipe", "terminal"):
            if feed_kind == "terminal" and FILE_NAME.endswith(".exe"):
                continue  # a pseudo-terminal is no console for a Windows program
            pieces = self.PIECES
            if feed_kind == "terminal":
                # A terminal hands the program whole lines.
                pieces = [(A + B + C + D + B + C + X + b"\n",
                           WORDS[A + B + C + D] + by_table(B) + WORDS[C + X] + b"\r\n"),
                          (A + B + C + b"\n", WORDS[A + B] + by_table(C) + b"\r\n")]
            with self.subTest(input=feed_kind), sandbox() as box:
                self.converse(box, InputFeed(feed_kind), pieces)

    def converse(self, box, feed, pieces):
        def type_pieces(child):
            done = b""
            for number, (piece, converted) in enumerate(pieces, 1):
                feed.type(piece)
                deadline = time.monotonic() + PATIENCE_SECONDS
                done += read_from_pipe(child.stdout.fileno(), len(converted), deadline)
                self.assertEqual(done, b"".join(c for _, c in pieces[:number]),
                                 "piece %d did not come out as parsed" % number)

        ending = conversation(box, feed, ["-gb", "-", "-big", "-"],
                              clean_environment({"HALVWORDS": "on"}), type_pieces)
        self.assertEqual(ending, (b"", b"", 0))


if __name__ == "__main__":
    main()
