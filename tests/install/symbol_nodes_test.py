"""The shared library's version script against the record of what each
release shipped: a released node keeps its names, and a node added since
inherits the one before and is named after a later version. The check
itself is tried on scripts that break each rule."""

import unittest

import symbol_nodes
from halvetor_support.runner import main

RELEASED = "HALVETOR_0 0.11: a b\n"
SCRIPTS = {
    "kept": ("HALVETOR_0 { global: a; b; local: *; };\n"
             "HALVETOR_0.12 { global: c; } HALVETOR_0;\n", []),
    "moved": ("HALVETOR_0 { global: a; local: *; };\n"
              "HALVETOR_0.12 { global: b; c; } HALVETOR_0;\n",
              ["b moved from the released node HALVETOR_0 to HALVETOR_0.12"]),
    "removed": ("HALVETOR_0 { global: a; local: *; };\n",
                ["b removed from the released node HALVETOR_0"]),
    "added": ("HALVETOR_0 { global: a; b; c; local: *; };\n",
              ["c added to the released node HALVETOR_0 (0.11)"]),
    "renamed": ("HALVETOR_0.11 { global: a; b; local: *; };\n",
                ["the released node HALVETOR_0 (0.11) is gone",
                 "the nodes do not begin with the released ones in their order: ['HALVETOR_0.11']"]),
    "not inheriting": ("HALVETOR_0 { global: a; b; local: *; };\n"
                       "HALVETOR_0.12 { global: c; };\n",
                       ["HALVETOR_0.12 inherits None, not the node before it (HALVETOR_0)"]),
    "earlier": ("HALVETOR_0 { global: a; b; local: *; };\n"
                "HALVETOR_0.10 { global: c; } HALVETOR_0;\n",
                ["the new node HALVETOR_0.10 is not named after a later version than 0.11"]),
}


class SymbolNodes(unittest.TestCase):

    def test_the_script_keeps_every_released_node(self):
        nodes = symbol_nodes.parse_map(symbol_nodes.read(symbol_nodes.MAP))
        released = symbol_nodes.parse_released(symbol_nodes.read(symbol_nodes.RELEASED))
        self.assertTrue(released)
        self.assertEqual(symbol_nodes.problems(nodes, released), [])

    def test_each_broken_rule_is_found(self):
        released = symbol_nodes.parse_released(RELEASED)
        for name, (script, expected) in SCRIPTS.items():
            with self.subTest(name):
                nodes = symbol_nodes.parse_map(script)
                self.assertEqual(symbol_nodes.problems(nodes, released), expected)

    def test_each_node_ships_in_its_version(self):
        nodes = symbol_nodes.parse_map(SCRIPTS["kept"][0])
        released = symbol_nodes.parse_released(RELEASED)
        self.assertEqual(symbol_nodes.node_versions(nodes, released),
                         {"HALVETOR_0": "0.11", "HALVETOR_0.12": "0.12"})


if __name__ == "__main__":
    main()
