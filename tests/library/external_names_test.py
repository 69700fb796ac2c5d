"""The names the libraries give the programs that link them: the shared
library exports the interface's halvetor_* functions alone; the static
library's external names are those and the engine's, every one of them
inside the halvetor namespace, so that a program's own converter_table or
block_loop_builds never meets one of the library's. Names the compiler
makes weak for the standard library and for exceptions (a program that
defines one as well takes either copy) are no names of the library's."""

import os
import subprocess
import unittest

from halvetor_support.runner import main

NM = os.environ.get("HALVETOR_NM") or "nm"
STATIC = os.environ["HALVETOR_STATIC_LIBRARY"]
SHARED = os.environ["HALVETOR_SHARED_LIBRARY"]

# What nm -C writes before a demangled name that is the engine's; and
# AddressSanitizer's mark beside each of the engine's data, in the
# sanitizer build.
ENGINE = ("halvetor::", "typeinfo for halvetor::", "typeinfo name for halvetor::",
          "vtable for halvetor::", "guard variable for halvetor::", "VTT for halvetor::",
          "__odr_asan._ZN8halvetor")


def defined_names(*arguments):
    """(type letter, name) of every defined external name nm lists."""
    done = subprocess.run([NM, "-g", "--defined-only", "-C", *arguments], capture_output=True,
                          text=True, check=True)
    names = []
    for line in done.stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and len(parts[1]) == 1:
            names.append((parts[1], parts[2]))
    return names


class ExternalNames(unittest.TestCase):
    def test_the_shared_library_exports_the_interface_alone(self):
        names = defined_names("-D", SHARED)
        functions = [name for kind, name in names if kind != "A"]  # version nodes are absolute
        self.assertTrue(functions, "nm lists no names")
        self.assertEqual([name for name in functions if not name.startswith("halvetor_")], [])

    def test_the_static_library_names_are_the_interface_and_the_engine_s(self):
        names = defined_names(STATIC)
        self.assertIn("halvetor_open", [name for _, name in names])
        foreign = [name for kind, name in names
                   if not name.startswith("halvetor_") and not name.startswith(ENGINE)
                   and kind not in "VWuv"]
        self.assertEqual(foreign, [])

    def test_no_test_hook_in_either_library(self):
        for library, arguments in ((STATIC, ()), (SHARED, ("-D",))):
            names = [name for _, name in defined_names(*arguments, library)]
            self.assertNotIn("halvetor_testing_fail_allocation_after", names, library)


if __name__ == "__main__":
    main()
