"""The shared library's version nodes, as its version script
(src/library/exports.map) gives them, and the record of those that a
release shipped (src/library/released_symbols.txt); with the check that
the script keeps every released node as it shipped."""

import os
import re

from halvetor_support.program import SOURCE_DIR

MAP = os.path.join(SOURCE_DIR, "src", "library", "exports.map")
RELEASED = os.path.join(SOURCE_DIR, "src", "library", "released_symbols.txt")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def parse_map(text):
    """[(node, [names], parent or None)] in the script's order."""
    nodes = []
    for node, body, parent in re.findall(r"([\w.]+)\s*\{(.*?)\}\s*([\w.]*)\s*;", text, re.S):
        exported = re.search(r"global:(.*?)(?:local:|$)", body, re.S)
        names = re.findall(r"[A-Za-z_]\w*", exported.group(1)) if exported else []
        nodes.append((node, names, parent or None))
    return nodes


def parse_released(text):
    """[(node, version, [names])] in the record's order."""
    released = []
    for line in text.splitlines():
        if line.startswith("#") or not line.strip():
            continue
        found = re.match(r"([\w.]+) ([0-9.]+): (.*)$", line)
        assert found, "not a line of the record: %r" % line
        released.append((found.group(1), found.group(2), found.group(3).split()))
    return released


def version_key(version):
    return tuple(int(part) for part in version.split("."))


def node_versions(nodes, released):
    """{node: the version that first shipped it, or will}."""
    versions = {node: version for node, version, _ in released}
    for node, _, _ in nodes:
        if node not in versions:
            versions[node] = node.split("_", 1)[1]
    return versions


def problems(nodes, released):
    """What the script changed in a released node, and how a node added
    since breaks the rules; empty where it keeps them."""
    found = []
    by_node = {node: (names, parent) for node, names, parent in nodes}
    where = {}
    for node, names, _ in nodes:
        for name in names:
            where.setdefault(name, node)
    for node, version, names in released:
        if node not in by_node:
            found.append("the released node %s (%s) is gone" % (node, version))
            continue
        kept = by_node[node][0]
        for name in names:
            if name not in kept:
                if name in where:
                    found.append("%s moved from the released node %s to %s" % (name, node, where[name]))
                else:
                    found.append("%s removed from the released node %s" % (name, node))
        for name in kept:
            if name not in names:
                found.append("%s added to the released node %s (%s)" % (name, node, version))
    order = [node for node, _, _ in nodes]
    if order[:len(released)] != [node for node, _, _ in released]:
        found.append("the nodes do not begin with the released ones in their order: %s" % order)
    last = version_key(released[-1][1]) if released else ()
    for i, (node, _, parent) in enumerate(nodes):
        expected_parent = order[i - 1] if i > 0 else None
        if parent != expected_parent:
            found.append("%s inherits %s, not the node before it (%s)" % (node, parent, expected_parent))
        if i >= len(released):
            named = re.match(r"HALVETOR_([0-9]+(?:\.[0-9]+)*)$", node)
            if not named:
                found.append("the new node %s is not named HALVETOR_<version>" % node)
            elif version_key(named.group(1)) <= last:
                found.append("the new node %s is not named after a later version than %s"
                             % (node, released[-1][1]))
    return found


def exported():
    """{name: node} of every function the script exports."""
    return {name: node for node, names, _ in parse_map(read(MAP)) for name in names}
