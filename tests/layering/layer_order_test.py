#!/usr/bin/env python3
"""The order of the layers of src (cmake/check_layer_order.cmake): the
program above the program's host above the library above the conversions
above the substitutes above the tables and codings above the host that the
library may use. The tree keeps it; small trees that include
upwards, reach past a folder or add a folder in no layer fail it, each
with the line that names the fault."""

import os
import subprocess
import unittest

from halvetor_support.program import SOURCE_DIR
from halvetor_support.runner import main
from halvetor_support.sandbox import real_temp_dir

CHECK = os.path.join(SOURCE_DIR, "cmake", "check_layer_order.cmake")


def run_check(source_dir):
    done = subprocess.run([os.environ.get("CMAKE_COMMAND", "cmake"), "-DSOURCE_DIR=" + source_dir,
                           "-P", CHECK], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    # CMake breaks its messages across lines; the faults are read joined.
    return done.returncode, " ".join(done.stdout.decode().split())


class LayerOrder(unittest.TestCase):

    def test_the_tree_keeps_the_order(self):
        status, output = run_check(os.path.join(SOURCE_DIR, "src"))
        self.assertEqual(status, 0, output)
        self.assertRegex(output, r"[0-9]+ files of src include nothing from a layer above their own")

    def test_faults_are_named(self):
        # A file of the small tree, the include it holds, what the check says.
        cases = (
            ("host/allocation.cpp", '#include "mapping/codings.h"',
             'src/host/allocation.cpp includes "mapping/codings.h": mapping is a layer above host'),
            ("library/halvetor.cpp", '#include "host/program/files.h"',
             "host/program is a layer above library"),
            ("conversion/c.cpp", '#include "host/program/text_stream.h"',
             "host/program is a layer above conversion"),
            ("mapping/t.cpp", '#include "substitutes/missing_chars.h"',
             "substitutes is a layer above mapping"),
            ("substitutes/m.h", "  #  include <conversion/converters.h>",
             "conversion is a layer above substitutes"),
            ("conversion/c.cpp", '#include "program/command_line.h"',
             "program is a layer above conversion"),
            ("mapping/t.cpp", '#include "../host/program/files.h"',
             'src/mapping/t.cpp includes "../host/program/files.h", past its folder with ..'),
            ("plugins/api.cpp", '#include "conversion/converters.h"',
             "src/plugins is in no layer of cmake/check_layer_order.cmake"),
        )
        for path, include, fault in cases:
            with self.subTest(path=path, include=include):
                tree = os.path.join(real_temp_dir(self), "src")
                # Includes downwards and within a layer, and the entry
                # points' includes of any layer, are all allowed.
                files = {"main.cpp": '#include "program/command_line.h"\n',
                         "program/command_line.cpp": '#include "conversion/converters.h"\n'
                                                          '#include "host/program/process.h"\n',
                         "conversion/converters.cpp": '#include "conversion/converters.h"\n',
                         path: include + "\n"}
                for path, text in files.items():
                    os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                    with open(os.path.join(tree, path), "w") as f:
                        f.write(text)
                status, output = run_check(tree)
                self.assertNotEqual(status, 0, output)
                self.assertIn(fault, output)
                self.assertEqual(output.count("CMake Error"), 1, output)


if __name__ == "__main__":
    main()
