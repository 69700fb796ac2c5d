"""Where the program is and how a test starts it.

Every run of the program that a test makes goes through command(), so that
a runner prefix (an emulator for a program built for another machine) is
put before it in one place, and every expected message names the program
through spelling(). The build hands the facts over in the environment.
"""

import functools
import os
import shlex
import subprocess
import unittest

SOURCE_DIR = os.path.realpath(os.environ.get(
    "HALVETOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "..")))
BUILD_DIR = os.path.realpath(os.environ.get("HALVETOR_BUILD_DIR",
                                            os.path.join(SOURCE_DIR, "build")))
PROGRAM = os.path.realpath(os.environ.get("HALVETOR_PROGRAM",
                                          os.path.join(BUILD_DIR, "halvetor")))
# The name of the program's file; a copy of it keeps the name.
FILE_NAME = os.path.basename(PROGRAM)
# What starts the program before its own path, or nothing.
RUNNER = shlex.split(os.environ.get("HALVETOR_RUNNER", ""))


def _emulator_name():
    """The name the build gave the runner (HALVETOR_EMULATOR=qemu-aarch64,
    wine, ...), or the runner's own file name; None without a runner."""
    for word in RUNNER:
        if word.startswith("HALVETOR_EMULATOR="):
            return word.split("=", 1)[1]
    return os.path.basename(RUNNER[-1]) if RUNNER else None


# The emulator the program runs under, or None where it runs as it is.
EMULATOR = _emulator_name()
UNDER_WINE = EMULATOR is not None and EMULATOR.startswith("wine")

# A run that hangs fails instead of blocking the whole suite; no case comes
# anywhere near this.
HANG_GUARD_SECONDS = 120


def command(program=PROGRAM, args=()):
    """The command line that runs `program` with `args`."""
    return RUNNER + [program] + list(args)


def spelling(path):
    """A path as the program names it in its messages: the program's own
    path, and the paths of its translation files. Under Wine that is the
    Windows form (Z:\\tmp\\...), which winepath tells."""
    if not UNDER_WINE:
        return path
    return _windows_path(path)


@functools.lru_cache(maxsize=None)
def _windows_path(path):
    # winepath runs as the program does, in the runner's environment (its
    # prefix, its locale). On a busy machine a Wine start-up now and then
    # fails by itself: two more tries before the test fails.
    for _ in range(3):
        done = subprocess.run(RUNNER + ["winepath", "-w", path], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if done.returncode == 0 and done.stdout.strip():
            return done.stdout.decode("utf-8").rstrip("\r\n")
    raise RuntimeError("winepath -w %s failed: %s" % (path, done.stderr.decode(errors="replace")))


def skip_on_windows(reason):
    """A unittest decorator: the test is skipped for the Windows program,
    which runs under Wine, saying why."""
    return unittest.skipIf(UNDER_WINE, "on Windows: %s" % reason)


def skip_standard_identity_under_wine(test, *arguments):
    """Skips the (sub)test under Wine where one of the arguments is "-": the
    standard handles that a Linux parent hands to a Wine program tell no
    file identity, so the program takes them for no regular file there."""
    if UNDER_WINE and "-" in arguments:
        test.skipTest("under Wine: a standard handle from a Linux parent tells no file identity")


def skip_under_emulator(reason):
    """A unittest decorator: the test is skipped where the program runs under
    an emulator, saying why."""
    return unittest.skipIf(EMULATOR is not None, "under %s: %s" % (EMULATOR, reason))


def stream_buffer_size():
    """The size of the program's stream buffers, which the build reads from
    the program's source; tests that must span several buffers size their
    inputs from it."""
    size = os.environ.get("HALVETOR_STREAM_BUFFER_SIZE")
    if not size:
        raise RuntimeError("HALVETOR_STREAM_BUFFER_SIZE is not set: run the test through ctest")
    return int(size)


def clean_environment(variables=None, **named):
    """The runner's environment without any of the program's settings (every
    variable from HALV on), so that the defaults hold, plus the given
    variables (str or bytes values). The sanitizer options pass through."""
    env = {name: value for name, value in os.environ.items() if not name.startswith("HALV")}
    env.update(variables or {})
    env.update(named)
    return env


def without_leak_checks():
    """The variables for a run under ptrace or a process limit, where the
    leak checker cannot start the task it needs at the exit."""
    return {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}


def run(command_line, input_bytes=b"", env=None, cwd=None):
    """Runs a command with the given standard input (never the caller's),
    capturing its output."""
    return subprocess.run(command_line, input=input_bytes, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, cwd=cwd, timeout=HANG_GUARD_SECONDS)
