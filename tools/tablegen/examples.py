"""The examples that the tables must get right, read from examples.txt beside
this file: the generator checks its tables against them, and the program's
check converts each through the program."""

import os

from .codings import TABLES, list_lines

EXAMPLES_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "examples.txt")
# The mark of a source character that must have no equivalent.
NONE = "-"


def read_examples(path=EXAMPLES_FILE):
    """[(table, source character, expected character or None)], in file order.
    The targets are one for one with the sources."""
    names = {name for name, _, _ in TABLES}
    out = []
    for name, sources, targets in list_lines(
            path, ("table", "sources", "targets"),
            lambda f: f[0] in names and len(f[1]) == len(f[2])):
        out += [(name, s, None if t == NONE else t) for s, t in zip(sources, targets)]
    return out
