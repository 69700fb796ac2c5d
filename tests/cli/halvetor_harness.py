"""Runs the real halvetor binary in a scratch directory of its own.

Each Sandbox is a fresh temporary directory holding a copy of the program
and only the translation files a case writes into it, so the program finds
exactly those tables beside itself. Children run without a shell, with a
clean substitute environment and with standard input always set: bytes
through a pipe, an open file, or /dev/null.
"""

import os
import shutil
import subprocess
import tempfile

BINARY = os.environ.get("HALVETOR_BINARY", "")

# A run that hangs fails instead of blocking the whole suite; no case comes
# anywhere near this.
HANG_GUARD_SECONDS = 120

SUBSTITUTE_VARIABLES = ("HALVMISSDEF", "HALVJISEUC", "HALVBIG5", "HALVGB2312", "HALVIBM555")

# The default substitutes ("fat_equal") of each target coding.
JIS_SUBSTITUTE = b"\xa2\xae"
BIG5_SUBSTITUTE = b"!~"
GB_SUBSTITUTE = b"\xa1\xfe"
IBM_SUBSTITUTE = b'".'

TABLE_FILES = ("halvetgb.cod", "halvetgj.cod", "halvetbg.cod",
               "halvetbj.cod", "halvetjg.cod", "halvetjb.cod")


def crlf(text):
    """Text as the program's text streams write it: every LF as CR LF."""
    if isinstance(text, str):
        text = text.encode("latin-1")
    return text.replace(b"\n", b"\r\n")


class Result:
    def __init__(self, status, stdout, stderr):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr

    def __repr__(self):
        return "Result(status=%r, stdout=%r, stderr=%r)" % (
            self.status, self.stdout[:200], self.stderr[:400])


def base_environment(variables=None):
    """The runner's environment without any substitute variable, plus the
    given ones (str or bytes values)."""
    env = {os.fsencode(k): os.fsencode(v) for k, v in os.environ.items()
           if k not in SUBSTITUTE_VARIABLES}
    for name, value in (variables or {}).items():
        env[os.fsencode(name)] = value if isinstance(value, bytes) else os.fsencode(value)
    return env


class Sandbox:
    """A temporary directory with a copy of the program and crafted tables."""

    def __init__(self, tables=None):
        if not BINARY:
            raise RuntimeError("HALVETOR_BINARY names no program")
        self._temp = tempfile.TemporaryDirectory(prefix="halvetor-cli-")
        # Messages carry the real path: the temporary directory may sit
        # behind a symlink.
        self.dir = os.path.realpath(self._temp.name)
        self.program = os.path.join(self.dir, "halvetor")
        shutil.copy2(BINARY, self.program)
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

    def prefix(self):
        """What every prefixed message begins with."""
        return (self.program + ": ").encode()

    def message(self, text):
        """A prefixed message as it reaches standard error."""
        return crlf(self.prefix() + (text.encode("latin-1") if isinstance(text, str) else text))

    def run(self, *args, stdin=b"", env=None, stdout=None, program=None, cwd=None, argv0=None,
            closed=()):
        """Runs the program with the arguments.

        stdin: bytes (through a pipe), a path (opened for reading, a
        directory too), or None
        (/dev/null). stdout: None to capture, or a path opened for appending.
        argv0: what the program gets as argv[0]. closed: standard descriptors
        closed in the child before the program starts.
        """
        executable = program or self.program
        command = [argv0 if argv0 is not None else executable] + list(args)
        stdin_file = None
        stdout_file = None
        try:
            if isinstance(stdin, bytes):
                stdin_arg, data = subprocess.PIPE, stdin
            else:
                # os.open, so that a directory can be standard input too.
                stdin_file = os.open(stdin if stdin is not None else os.devnull, os.O_RDONLY)
                stdin_arg, data = stdin_file, None
            if stdout is None:
                stdout_arg = subprocess.PIPE
            else:
                stdout_file = open(stdout, "ab")
                stdout_arg = stdout_file
            with subprocess.Popen(command, executable=executable, stdin=stdin_arg,
                                  stdout=stdout_arg, stderr=subprocess.PIPE,
                                  env=base_environment(env), cwd=cwd or self.dir,
                                  preexec_fn=(lambda: [os.close(fd) for fd in closed])
                                  if closed else None) as child:
                try:
                    out, err = child.communicate(data, timeout=HANG_GUARD_SECONDS)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.communicate()
                    raise
        finally:
            if stdin_file is not None:
                os.close(stdin_file)
            if stdout_file is not None:
                stdout_file.close()
        return Result(child.returncode, out or b"", err)

    def convert(self, source, target, data, env=None):
        """Converts bytes from standard input to standard output."""
        return self.run(source, "-", target, "-", stdin=data, env=env)


# Translation files.

def table_file(records, final_line_end=True):
    """A translation file of two-byte records, one a line."""
    body = b"\n".join(records)
    return body + b"\n" if records and final_line_end else body


def numbered_record(n):
    """Two bytes that tell entry n apart from every other entry and hold no
    line feed, carriage return, 0x1A or leading space."""
    return bytes((0x30 + n // 200, 0x30 + n % 200))


def numbered_table(count):
    return table_file([numbered_record(n) for n in range(1, count + 1)])


# Grids and entry numbers of the source codings.

def row_94_codes():
    """Every GB 2312 (and JIS EUC) code, in entry-number order."""
    return [bytes((lead, trail)) for lead in range(0xA1, 0xFF) for trail in range(0xA1, 0xFF)]


BIG5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
IBM_TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))


def big5_codes():
    """Every Big5 grid code, in entry-number order."""
    return [bytes((lead, trail)) for lead in range(0xA1, 0xFF) for trail in BIG5_TRAILS]


def ibm_555_code(entry):
    """The IBM 555 code of an entry number counted from 1 at 89 40."""
    row, column = divmod(entry - 1, 188)
    return bytes((0x89 + row, IBM_TRAILS[column]))


def row_94_entry(lead, trail):
    if 0xA1 <= lead <= 0xFE and 0xA1 <= trail <= 0xFE:
        return (lead - 0xA1) * 94 + trail - 0xA1 + 1
    return None


def big5_entry(lead, trail):
    if 0xA1 <= lead <= 0xFE and trail in BIG5_TRAILS:
        return (lead - 0xA1) * 157 + BIG5_TRAILS.index(trail) + 1
    return None
