"""What the install tests need beyond the test support: the build tools
that install and package the program, and the translation files in data/."""

import gzip
import os

from halvetor_support.program import SOURCE_DIR

CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")


def data_tables(suffix=".cod"):
    """The translation files in data/, by name; with ".wrd", the word files."""
    data = os.path.join(SOURCE_DIR, "data")
    if not os.path.isdir(data):
        return []
    return sorted(name for name in os.listdir(data) if name.endswith(suffix))


def read_source(path):
    """The bytes of a file of the source tree, by its path there."""
    with open(os.path.join(SOURCE_DIR, path), "rb") as f:
        return f.read()


def read_maybe_gzipped(path):
    """The bytes of a file, uncompressed where its name ends in .gz."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        return f.read()
