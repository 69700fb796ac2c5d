#!/usr/bin/env python3
"""Pipes a generated input of several GiB through the program and checks
that it converts completely, in constant memory.

Usage: large_input.py PROGRAM [SIZE_MIB]   (default 4096)

The input is Big5 text (ASCII, line ends, double-byte characters, a pair
without an IBM 555 equivalent) converted to IBM 555, which needs no
translation file. Every byte of the output is compared with the conversion
of one block, repeated; the peak resident size of the program is printed
for 1 MiB of input and for SIZE_MIB (by GNU time where it is installed,
else from /proc while the program runs). A benchmark-style check, not a timed
test: it prints its figures and fails only on a wrong output or status.
"""

import os
import re
import shutil
import subprocess
import tempfile
import sys
import threading
import time

MIB = 1 << 20


def make_block():
    """1 MiB of whole characters, so blocks can follow each other."""
    unit = (b"plain ASCII text, then Big5: \xa4\x40\xa4\x41\xa5\x40 and \xfe\xfe\xa1\x40"
            b" and one without a code \xa4\x20.\n")
    block = unit * (MIB // len(unit))
    return block + b"x" * (MIB - len(block))


def convert(program, data):
    result = subprocess.run([program, "-big", "-", "-ibm", "-"], input=data,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return result.stdout


TIME = shutil.which("time", path="/usr/bin:/bin")


def peak_from_proc(pid, stop, found):
    """Without GNU time: the high-water mark of the program's memory, read
    while it runs (it is fresh from exec, unlike the rusage of a child forked
    from this interpreter, which counts the interpreter's pages)."""
    while not stop.is_set():
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        found[0] = max(found[0], int(line.split()[1]))
        except OSError:
            return
        stop.wait(0.02)


def measure(program, block, expected_block, blocks):
    command = [program, "-big", "-", "-ibm", "-"]
    report = None
    if TIME:
        report = tempfile.NamedTemporaryFile(prefix="halvetor_time_", suffix=".txt")
        command = [TIME, "-v", "-o", report.name] + command
    process = subprocess.Popen(command, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
    stop = threading.Event()
    found = [0]
    watcher = None
    if not TIME:
        watcher = threading.Thread(target=peak_from_proc, args=(process.pid, stop, found))
        watcher.start()

    def feed():
        view = memoryview(block)
        try:
            for _ in range(blocks):
                done = 0
                while done < len(view):
                    done += os.write(process.stdin.fileno(), view[done:])
        finally:
            process.stdin.close()

    writer = threading.Thread(target=feed)
    start = time.monotonic()
    writer.start()
    reader = os.fdopen(process.stdout.fileno(), "rb", buffering=4 * MIB, closefd=False)
    total = 0
    mismatch = None
    while True:
        chunk = reader.read(len(expected_block))
        if not chunk:
            break
        if mismatch is None and chunk != expected_block[:len(chunk)]:
            mismatch = total
        total += len(chunk)
        if len(chunk) < len(expected_block):
            break
    writer.join()
    process.wait()
    seconds = time.monotonic() - start
    stop.set()
    if watcher:
        watcher.join()
    errors = process.stderr.read()
    peak = found[0]
    if report:
        text = open(report.name).read()
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
        peak = int(match.group(1)) if match else 0
        report.close()
    return total, mismatch, process.returncode, errors, peak, seconds


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    program = sys.argv[1]
    size_mib = int(sys.argv[2]) if len(sys.argv) == 3 else 4096
    block = make_block()
    expected_block = convert(program, block)
    failed = False
    for mib in (1, size_mib):
        total, mismatch, status, errors, peak_kib, seconds = measure(
            program, block, expected_block, mib)
        want = len(expected_block) * mib
        ok = total == want and mismatch is None and status == 0 and not errors
        failed |= not ok
        print("%6d MiB in: %d bytes out (expected %d), status %d, peak resident size %d KiB, "
              "%.1f s, %.0f MiB/s%s" % (mib, total, want, status, peak_kib, seconds,
                                        mib / seconds if seconds else 0,
                                        "" if ok else "  FAILED"))
        if mismatch is not None:
            print("  output differs from the expected conversion at byte %d" % mismatch)
        if errors:
            print("  messages: %r" % errors[:300])
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
