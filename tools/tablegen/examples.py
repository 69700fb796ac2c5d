"""The examples that the tables must get right, read from examples.txt beside
this file: the generator checks its tables against them, and the program's
check converts each through the program."""

import os

from .codings import TABLES, TableError

EXAMPLES_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "examples.txt")
# The mark of a source character that must have no equivalent.
NONE = "-"


def read_examples(path=EXAMPLES_FILE):
    """[(table, source character, expected character or None)], in file order."""
    names = {name for name, _, _ in TABLES}
    out = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3 or fields[0] not in names or len(fields[1]) != len(fields[2]):
                raise TableError("%s:%d: expected 'table TAB sources TAB targets', one target "
                                 "per source: %r" % (os.path.basename(path), number, line))
            name, sources, targets = fields
            out += [(name, s, None if t == NONE else t) for s, t in zip(sources, targets)]
    return out
