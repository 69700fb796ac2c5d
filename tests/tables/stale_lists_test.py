#!/usr/bin/env python3
"""Each table check, run on a copy of the tree where one of its lists is
stale, fails and prints the command that renews that list; a fresh copy
passes without one.

    stale_lists_test.py PATH-OF-HALVETOR
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
PROGRAM = None   # set from the command line


def drop_last_line(path):
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.writelines(lines[:-1])


def last_entry(path):
    """(table, source code) of the last line of a committed list."""
    with open(os.path.join(REPO, path), encoding="utf-8") as f:
        return tuple(f.readlines()[-1].split("\t")[:2])


def replace(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert text.count(old) == 1, old
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text.replace(old, new))


def miscount(path):
    with open(path, encoding="utf-8") as f:
        prov = json.load(f)
    prov["tables"]["halvetgb.cod"]["with_equivalent"]["total"] += 1
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(prov, f, ensure_ascii=False, indent=2, sort_keys=True)
        f.write("\n")


ONE_WAY = ("python3 tests/tables/check_binary.py {program} --write-one-way, "
           "then review the difference of tests/tables/one_way.txt")
EXAMPLES = "where the new entry is meant, change its line in tools/tablegen/examples.txt"
ICONV = ("python3 tests/tables/check_iconv.py --write, then review the difference "
         "of tests/tables/iconv_differences.txt")
REGENERATE = ("python3 tools/maketables.py (data/ is made from tools/extracts/), "
              "then python3 tools/maketables.py --check")

# (what goes stale, check script, file changed in the copy, how, the failure, the renewal)
CASES = [
    ("one-way list", "check_binary.py", "tests/tables/one_way.txt", drop_last_line,
     "FAIL: round trip: ('%s', '%s') does not come back" % last_entry("tests/tables/one_way.txt"),
     ONE_WAY),
    ("examples", "check_binary.py", "tools/tablegen/examples.txt",
     lambda p: replace(p, "\t國發後", "\t国發後"),
     "FAIL: GB 2312 -> Big5: 国 gave 國, expected 国", EXAMPLES),
    ("iconv differences", "check_iconv.py", "tests/tables/iconv_differences.txt",
     drop_last_line, "FAIL: new difference from iconv: halvetjg.cod\tE9B7", ICONV),
    ("provenance", "check_format.py", "data/provenance.json", miscount,
     "FAIL: provenance.json: halvetgb.cod counts", REGENERATE),
]


class StaleLists(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.root = self.tmp.name
        shutil.copytree(HERE, os.path.join(self.root, "tests", "tables"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        for part in ("data", os.path.join("tools", "extracts"), os.path.join("tools", "tablegen")):
            shutil.copytree(os.path.join(REPO, part), os.path.join(self.root, part),
                            ignore=shutil.ignore_patterns("__pycache__"))

    def run_check(self, script):
        args = [sys.executable, os.path.join(self.root, "tests", "tables", script)]
        if script == "check_binary.py":
            args.append(PROGRAM)
        return subprocess.run(args, capture_output=True, text=True, timeout=300,
                              env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))

    def test_a_fresh_copy_passes_without_a_renewal(self):
        for script in sorted({case[1] for case in CASES}):
            with self.subTest(script):
                p = self.run_check(script)
                self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
                self.assertNotIn("renew:", p.stdout)

    def test_a_stale_list_names_the_command_that_renews_it(self):
        for what, script, changed, change, failure, renewal in CASES:
            with self.subTest(what):
                path = os.path.join(self.root, changed)
                shutil.copy(path, path + ".kept")
                change(path)
                p = self.run_check(script)
                os.replace(path + ".kept", path)
                self.assertEqual(p.returncode, 1, p.stdout + p.stderr)
                self.assertIn(failure, p.stdout)
                renewals = [line for line in p.stdout.splitlines() if line.startswith("renew:")]
                self.assertEqual(renewals, ["renew: " + renewal.format(program=PROGRAM)])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
