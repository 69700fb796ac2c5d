"""What the install tests need beyond the test support: the build tools
that install and package the program, and the translation files in data/."""

import os

from halvetor_support.program import SOURCE_DIR

CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")


def data_tables():
    """The translation files in data/, by name."""
    data = os.path.join(SOURCE_DIR, "data")
    if not os.path.isdir(data):
        return []
    return sorted(name for name in os.listdir(data) if name.endswith(".cod"))
