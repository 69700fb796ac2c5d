#!/usr/bin/env python3
"""The layer runs of the test command itself (tests/run_all.sh): its
functions, sourced into a bash in a scratch directory, run against a ctest
and a cmake of this test's own that fail, lie and list layers as told. A
layer whose ctest fails must fail however ctest's output is piped on; the
counts come from ctest's own results; a target's layers come from the list
that CMake wrote into its build tree. Last, the list itself: every test of
this build tree carries the label of a layer of that list and a timeout,
and a name in the one style."""

import json
import os
import subprocess
import unittest

from halvetor_support.program import BUILD_DIR, SOURCE_DIR
from halvetor_support.runner import main
from scratch_shell import ScratchShell

RUN_ALL = os.path.join(SOURCE_DIR, "tests", "run_all.sh")
TOOLS = ("bash", "mkdir", "rm", "tail", "sed", "id", "cat", "true", "false", "tee", "python3",
         "dirname", "grep", "sleep")

# A ctest that does what FAKE_CTEST_* say: writes JUnit results with the
# given test cases ("name:status" with status run, fail, skip or notrun),
# prints FAKE_CTEST_SAYS and ends with FAKE_CTEST_STATUS; with FAKE_CTEST_FAIL
# set, a run whose options hold that label fails its one test.
FAKE_CTEST = r'''results="" label=""
while [ $# -gt 0 ]; do
  case $1 in
    --output-junit) results=$2; shift ;;
    -L) label=$2; shift ;;
  esac
  shift
done
echo "$*" "label=$label" >>"$FAKE_CTEST_LOG"
cases=${FAKE_CTEST_CASES:-}
status=${FAKE_CTEST_STATUS:-0}
if [ -n "${FAKE_CTEST_FAIL:-}" ] && [ "$label" = "^$FAKE_CTEST_FAIL\$" ]; then
  cases="broken:fail"
  status=8
fi
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<testsuite name="fake">'
  for entry in $cases; do
    name=${entry%%:*}
    case ${entry#*:} in
      run) echo "<testcase name=\"$name\" status=\"run\"/>" ;;
      fail) echo "<testcase name=\"$name\" status=\"fail\"><failure message=\"\"/></testcase>" ;;
      skip) echo "<testcase name=\"$name\" status=\"notrun\"><skipped message=\"SKIP_RETURN_CODE=77\"/></testcase>" ;;
      notrun) echo "<testcase name=\"$name\" status=\"notrun\"><skipped message=\"Unable to find executable\"/></testcase>" ;;
    esac
  done
  echo '</testsuite>'
} >"$results"
echo "${FAKE_CTEST_SAYS:-}"
exit "$status"
'''

# A cmake whose configure step writes the layer list of FAKE_LAYERS into
# the build tree, and whose build step does nothing.
FAKE_CMAKE = r'''tree=""
while [ $# -gt 0 ]; do
  case $1 in
    -B) tree=$2; shift ;;
  esac
  shift
done
if [ -n "$tree" ]; then
  mkdir -p "$tree"
  printf "$FAKE_LAYERS" >"$tree/test-layers.txt"
fi
'''


class RunAllLayers(unittest.TestCase):

    def setUp(self):
        self.shell = ScratchShell(self, RUN_ALL, TOOLS)
        self.scratch = self.shell.scratch
        self.shell.add_command("ctest", FAKE_CTEST)
        self.shell.add_command("cmake", FAKE_CMAKE)
        self.ctest_log = os.path.join(self.scratch, "ctest-calls")

    def run_script(self, body, **settings):
        done = self.shell.run(body, HALVETOR_JOBS="2", FAKE_CTEST_LOG=self.ctest_log, **settings)
        return done.returncode, done.stdout.decode()

    def results(self, output):
        """The closing block's rows as {layer: (result, remark)}."""
        lines = output.splitlines()
        block = lines[lines.index("Results (logs in logs/):") + 1:-1]
        rows = {}
        for line in block:
            fields = line.split(None, 2)
            if len(fields) >= 2 and fields[1] in ("passed", "failed", "skipped"):
                rows[fields[0]] = (fields[1], fields[2] if len(fields) > 2 else "")
        return rows

    def test_a_failing_ctest_fails_its_layer_whatever_it_prints(self):
        # ctest's status is all that tells these apart: its results hold no
        # failed test, and one of them even prints a passing summary.
        cases = (
            ("no tests", {"FAKE_CTEST_STATUS": "8", "FAKE_CTEST_SAYS": "No tests were found!!!"}),
            ("lying summary", {"FAKE_CTEST_STATUS": "8", "FAKE_CTEST_CASES": "a:run b:run",
                               "FAKE_CTEST_SAYS": "100% tests passed, 0 tests failed out of 2"}),
        )
        for name, settings in cases:
            with self.subTest(name):
                status, output = self.run_script(
                    'layer tests "ctest in build/" "1 s" run_ctest build\nclosing_block\n',
                    **settings)
                self.assertEqual(status, 1, output)
                self.assertEqual(self.results(output)["tests"][0], "failed", output)
                self.assertIn("status 8", self.results(output)["tests"][1])

    def test_counts_come_from_the_results_ctest_writes(self):
        cases = (
            ("passed and skipped", "a:run b:run c:skip", "0", "passed",
             "3 tests, 0 failed, 1 of them skipped"),
            ("one test", "a:run", "0", "passed", "1 test, 0 failed"),
            # A test that did not run, its program missing, is a failure
            # even where ctest's status would say otherwise.
            ("not run", "a:run b:notrun", "0", "failed", "2 tests, 1 failed"),
            ("failed", "a:fail b:run c:skip", "8", "failed", "3 tests, 1 failed, 1 of them skipped"),
        )
        for name, tests, ctest_status, result, remark in cases:
            with self.subTest(name):
                status, output = self.run_script(
                    'layer tests "ctest in build/" "1 s" run_ctest build\nclosing_block\n',
                    FAKE_CTEST_CASES=tests, FAKE_CTEST_STATUS=ctest_status,
                    FAKE_CTEST_SAYS="Total Test time (real) = 0.01 sec")
                self.assertEqual(status, 0 if result == "passed" else 1, output)
                self.assertEqual(self.results(output)["tests"][0], result, output)
                self.assertIn(remark, self.results(output)["tests"][1])

    def test_results_that_ctest_did_not_write_fail_the_layer(self):
        # A ctest that ends with status 0 and leaves no results file.
        self.shell.add_command("ctest", "exit 0\n")
        status, output = self.run_script(
            'layer tests "ctest in build/" "1 s" run_ctest build\nclosing_block\n')
        self.assertEqual(status, 1, output)
        self.assertEqual(self.results(output)["tests"][0], "failed", output)
        with open(os.path.join(self.scratch, "logs", "tests.log")) as log:
            self.assertIn("left no readable results", log.read())

    def test_a_targets_layers_are_those_its_build_tree_lists(self):
        layers = ("layer\\talpha\\t5 s\\tthe first layer\\n"
                  "layer\\tbeta\\t1 min\\tthe second layer\\n"
                  "skipped\\tgamma\\tno emulator for it\\n")
        status, output = self.run_script('''
three_line_build() { echo "the program alone"; }
cross_target x "a machine under its emulator" toolchain.cmake "bash=bash"
closing_block
''', FAKE_LAYERS=layers, FAKE_CTEST_CASES="a:run", FAKE_CTEST_FAIL="beta")
        self.assertEqual(status, 1, output)
        self.assertIn("[2] x-alpha: the first layer (about 5 s)", output)
        self.assertIn("[3] x-beta: the second layer (about 1 min)", output)
        rows = self.results(output)
        self.assertEqual({name: row[0] for name, row in rows.items()},
                         {"x-build": "passed", "x-alpha": "passed", "x-beta": "failed",
                          "x-three-line": "passed", "x-gamma": "skipped"})
        self.assertIn("no emulator for it", rows["x-gamma"][1])
        with open(self.ctest_log) as calls:
            labels = [line.split("label=")[1].strip() for line in calls]
        self.assertEqual(labels, ["^alpha$", "^beta$"])

    def test_a_target_whose_build_left_no_list_says_so(self):
        self.shell.add_command("cmake", "exit 1\n")
        status, output = self.run_script('''
three_line_build() { passed "$1-build" || skip "the build failed"; }
cross_target x "a machine under its emulator" toolchain.cmake "bash=bash"
closing_block
''')
        self.assertEqual(status, 1, output)
        rows = self.results(output)
        self.assertEqual(rows["x-build"][0], "failed")
        self.assertEqual(rows["x-tests"], ("skipped", "the build failed: no list of its layers"))
        self.assertEqual(rows["x-three-line"], ("skipped", "the build failed"))


    def test_layers_are_numbered_out_of_the_runs_count_made_true_as_targets_turn_out(self):
        # Three targets as planned: two layers listed, the build and the
        # three-line build each (4); the first builds as listed, the
        # second's packages are missing (1), the third's build fails (3).
        self.shell.add_command("cmake", FAKE_CMAKE.replace(
            'if [ -n "$tree" ]; then', 'if [ "$tree" = build-broken ]; then exit 1; fi\n'
            'if [ -n "$tree" ]; then'))
        for name in ("good", "missing", "broken"):
            os.makedirs(os.path.join(self.scratch, "build-" + name))
            with open(os.path.join(self.scratch, "build-%s/test-layers.txt" % name), "w") as f:
                f.write("layer\talpha\t5 s\tthe first\nlayer\tbeta\t5 s\tthe second\n")
        status, output = self.run_script('''
three_line_build() { passed "$1-build" || skip "the build failed"; }
run() {
  layer native "on this machine" "1 s" true
  cross_target good "builds" toolchain.cmake "bash=bash"
  cross_target missing "lacks a package" toolchain.cmake "missing-cross=missing-cross-command"
  cross_target broken "fails to build" toolchain.cmake "bash=bash"
}
plan_layers run
run
closing_block
''', FAKE_LAYERS="layer\\talpha\\t5 s\\tthe first\\nlayer\\tbeta\\t5 s\\tthe second\\n",
            FAKE_CTEST_CASES="a:run")
        numbers = [line.split("]")[0] + "] " + line.split()[1].rstrip(":")
                   for line in output.splitlines() if line.startswith("[")]
        self.assertEqual(numbers, [
            "[1/13] native", "[2/13] good-build", "[3/13] good-alpha", "[4/13] good-beta",
            "[5/13] good-three-line",
            # The package is missing: one line where four were counted.
            "[6/10] missing",
            # The build failed: three lines where four were counted, told
            # once it has failed.
            "[7/10] broken-build", "[8/9] broken-tests", "[9/9] broken-three-line"], output)
        self.assertEqual(status, 1, output)

    def test_a_ctest_logs_name_keeps_the_capitals_of_its_options(self):
        status, output = self.run_script(
            'layer tsan "ctest in build-tsan/" "1 s" run_ctest build-tsan -R \'^LibraryThreads$\'\n'
            'closing_block\n', FAKE_CTEST_CASES="a:run")
        self.assertEqual(status, 0, output)
        self.assertTrue(os.path.isfile(os.path.join(self.scratch, "logs",
                                                    "ctest-build-tsan-RLibraryThreads.log")),
                        os.listdir(os.path.join(self.scratch, "logs")))


class LayerList(unittest.TestCase):
    """What CMake listed for the tree these tests run from."""

    def test_every_test_has_a_listed_layer_a_timeout_and_a_name_in_style(self):
        with open(os.path.join(BUILD_DIR, "test-layers.txt")) as listing:
            rows = [line.rstrip("\n").split("\t") for line in listing]
        layers = {row[1] for row in rows if row[0] == "layer"}
        self.assertTrue(layers)
        self.assertEqual({row[0] for row in rows} - {"layer", "skipped"}, set())
        shown = subprocess.run(["ctest", "--test-dir", BUILD_DIR, "--show-only=json-v1"],
                               stdout=subprocess.PIPE, check=True).stdout
        for test in json.loads(shown)["tests"]:
            properties = {entry["name"]: entry["value"] for entry in test.get("properties", [])}
            with self.subTest(test["name"]):
                self.assertEqual(len(properties.get("LABELS", [])), 1, properties)
                self.assertIn(properties["LABELS"][0], layers)
                # The longest a test may take before ctest stops it: well
                # below ctest's own 1,500 s, and more than nothing.
                self.assertGreater(properties.get("TIMEOUT", 0), 0)
                self.assertLessEqual(properties["TIMEOUT"], 600)
                # One style of names: CamelCase, an underscore only between
                # digits (SameBytesAsX86_64). GoogleTest's cases are named
                # so by their suites and tests, their parameters as they come.
                if "." not in test["name"]:
                    self.assertRegex(test["name"], r"^[A-Z](?:[A-Za-z0-9]|(?<=[0-9])_(?=[0-9]))*$")


if __name__ == "__main__":
    main()
