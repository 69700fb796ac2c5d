"""What the library's tests that run pieces_test.c on the shipped samples
share: the files of data/ copied into a folder, and a file of cases whose
expected bytes the program writes."""

import os
import shutil

from halvetor_support import program

EXAMPLES = os.path.join(program.SOURCE_DIR, "examples")
DATA = os.path.join(program.SOURCE_DIR, "data")


def copy_pair_files(folder):
    """The translation files and word files of data/, copied into folder."""
    for name in os.listdir(DATA):
        if name.endswith((".cod", ".wrd")):
            shutil.copy(os.path.join(DATA, name), folder)


def write_cases(work, cases):
    """cases.txt in work for pieces_test.c, one line per (source, target,
    words) converting the sample east_gate, copied into work, and the
    program's output for each beside it. Gives the program's failure, or
    None."""
    lines = []
    for source, target, words in cases:
        text = "east_gate.%s.txt" % source
        shutil.copy(os.path.join(EXAMPLES, text), work)
        expected = "%s-%s-w%d.out" % (source, target, words)
        done = program.run(program.command(args=["-" + source, text, "-" + target, expected]),
                           env=program.clean_environment(HALVWORDS="on" if words else "off"),
                           cwd=work)
        if done.returncode != 0:
            return done.stderr.decode(errors="replace")
        lines.append("-%s -%s %d - %s %s\n" % (source, target, words, text, expected))
    with open(os.path.join(work, "cases.txt"), "w") as f:
        f.writelines(lines)
    return None
