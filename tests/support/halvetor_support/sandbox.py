"""Runs the real program in a scratch directory of its own.

Each Sandbox is a fresh temporary directory holding a copy of the program
and only the files a case writes into it, so the program finds exactly
those translation files beside itself. Children run without a shell, with a
clean environment (clean_environment) and with standard input
always set: bytes through a pipe, an open file, or /dev/null.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from halvetor_support.program import (FILE_NAME, HANG_GUARD_SECONDS, PROGRAM, RUNNER,
                                      UNDER_WINE, clean_environment, command, spelling)


def crlf(text):
    """Text as the program's text streams write it: every LF as CR LF."""
    if isinstance(text, str):
        text = text.encode("latin-1")
    return text.replace(b"\n", b"\r\n")


def real_temp_dir(test, prefix="halvetor-"):
    """A temporary directory by its real path (the program names itself by
    its real path, and the directory may sit behind a symlink), removed
    after the test."""
    holder = tempfile.TemporaryDirectory(prefix=prefix)
    test.addCleanup(holder.cleanup)
    return os.path.realpath(holder.name)


class Result:
    def __init__(self, status, stdout, stderr):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr

    def __repr__(self):
        return "Result(status=%r, stdout=%r, stderr=%r)" % (
            self.status, self.stdout[:200], self.stderr[:400])


def _opened(stream, mode):
    """A standard stream for the child: None captures it through a pipe; a
    path is opened (for appending, or for reading, a directory too); a
    descriptor, file object or subprocess constant is taken as it is.
    Gives what to hand to Popen and the descriptor or file to close after."""
    if stream is None:
        return subprocess.PIPE, None
    if isinstance(stream, str):
        if mode == "read":
            # os.open, so that a directory can be standard input too.
            fd = os.open(stream, os.O_RDONLY)
            return fd, fd
        f = open(stream, "ab")
        return f, f
    return stream, None


def _close(opened):
    if isinstance(opened, int):
        os.close(opened)
    elif opened is not None:
        opened.close()


def _worth_running_again(result, stdin, stdout, stderr, closed):
    """A run under Wine that failed without a word, whose input can be given
    again and whose output was captured. A run started with a standard
    descriptor closed may rightly fail without a word: its message had
    nowhere to go."""
    return (UNDER_WINE and result.status != 0 and not result.stderr and not closed
            and stdout is None and stderr is None and isinstance(stdin, (bytes, str, type(None))))


class Sandbox:
    """A temporary directory with a copy of the program and crafted files."""

    def __init__(self, tables=None, prefix="halvetor-"):
        self._temp = tempfile.TemporaryDirectory(prefix=prefix)
        # Messages carry the real path: the temporary directory may sit
        # behind a symlink.
        self.dir = os.path.realpath(self._temp.name)
        self.program = os.path.join(self.dir, FILE_NAME)
        shutil.copy2(PROGRAM, self.program)
        for name, content in (tables or {}).items():
            self.write(name, content)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self._temp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, content):
        with open(self.path(name), "wb") as f:
            f.write(content)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.lexists(self.path(name))

    def name(self):
        """The program as its messages name it."""
        return spelling(self.program).encode()

    def table_path(self, name):
        """The path of a translation file beside the program as the program
        names it: its own directory as it spells it, then the name."""
        program_path = spelling(self.program)
        separators = "\\/" if UNDER_WINE else "/"
        cut = max(program_path.rfind(separator) for separator in separators)
        return program_path[:cut + 1] + name

    def prefix(self):
        """What every prefixed message begins with."""
        return self.name() + b": "

    def message(self, text):
        """A prefixed message as it reaches standard error."""
        return crlf(self.prefix() + (text.encode("latin-1") if isinstance(text, str) else text))

    def run(self, *args, stdin=b"", stdout=None, stderr=None, env=None, program=None,
            cwd=None, argv0=None, closed=(), before_exec=None, wrapper=(),
            timeout=HANG_GUARD_SECONDS):
        """Runs the program with the arguments.

        stdin: bytes (through a pipe), a path (opened for reading, a
        directory too), None (/dev/null), or a descriptor or file object.
        stdout, stderr: None to capture, a path opened for appending, or a
        descriptor, file object or subprocess.DEVNULL. env: variables added
        to the clean environment. program: another program file to run.
        argv0: what the program gets as argv[0]. closed: standard
        descriptors closed in the child before the program starts;
        before_exec: more to do there. wrapper: a command the program runs
        under (strace, prlimit), before the runner.
        """
        result = self._run_once(args, stdin, stdout, stderr, env, program, cwd, argv0, closed,
                                before_exec, wrapper, timeout)
        if _worth_running_again(result, stdin, stdout, stderr, closed):
            # Every failure of the program writes a message (the one silent
            # status 1, with no standard descriptor to be had, cannot happen
            # under Wine), so a silent one is Wine's: a start that failed
            # before the program ran, as the address clash that
            # cmake/wine_runner.sh now avoids did in some thousand starts.
            # Such a run is made once more and noted, so that the note
            # shows whether Wine still does it.
            sys.stderr.write("note: under Wine, %s ended with status %d and no message; run again\n"
                             % (" ".join(str(a) for a in args), result.status))
            result = self._run_once(args, stdin, stdout, stderr, env, program, cwd, argv0, closed,
                                    before_exec, wrapper, timeout)
        return result

    def _run_once(self, args, stdin, stdout, stderr, env, program, cwd, argv0, closed,
                  before_exec, wrapper, timeout):
        executable = program or self.program
        command_line = list(wrapper) + command(executable, args)
        if argv0 is not None:
            if wrapper or RUNNER:
                raise RuntimeError("argv[0] is chosen only for a program started directly")
            command_line[0] = argv0
        data = None
        if isinstance(stdin, bytes):
            stdin, data = subprocess.PIPE, stdin
        elif stdin is None:
            stdin = os.devnull
        opened = []
        try:
            stdin_arg, to_close = _opened(stdin, "read")
            opened.append(to_close)
            stdout_arg, to_close = _opened(stdout, "append")
            opened.append(to_close)
            stderr_arg, to_close = _opened(stderr, "append")
            opened.append(to_close)

            def prepare_child():
                for fd in closed:
                    os.close(fd)
                if before_exec is not None:
                    before_exec()

            with subprocess.Popen(command_line, executable=executable if argv0 is not None else None,
                                  stdin=stdin_arg, stdout=stdout_arg, stderr=stderr_arg,
                                  env=clean_environment(env), cwd=cwd or self.dir,
                                  preexec_fn=prepare_child if closed or before_exec else None
                                  ) as child:
                try:
                    out, err = child.communicate(data, timeout=timeout)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.communicate()
                    raise
        finally:
            for item in opened:
                _close(item)
        return Result(child.returncode, out or b"", err or b"")

    def convert(self, source, target, data, env=None):
        """Converts bytes from standard input to standard output."""
        return self.run(source, "-", target, "-", stdin=data, env=env)
