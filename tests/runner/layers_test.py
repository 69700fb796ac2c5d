#!/usr/bin/env python3
"""The machinery of the test command (tests/runner/layers.sh), driven by small
scripts in a scratch directory: layers that pass, fail and skip, the closing
block and its last line, and packages that are missing and cannot be
installed. apt-get is kept out of reach (PATH holds only the tools the
machinery uses), so that nothing is installed even when run as root."""

import os
import shutil
import unittest

from halvetor_support.program import SOURCE_DIR
from halvetor_support.runner import main
from scratch_shell import ScratchShell

LAYERS = os.path.join(SOURCE_DIR, "tests", "runner", "layers.sh")
TOOLS = ("bash", "mkdir", "rm", "tail", "sed", "id", "cat", "true", "false", "sleep")


class Runner(unittest.TestCase):

    def setUp(self):
        self.shell = ScratchShell(self, LAYERS, TOOLS)
        self.scratch = self.shell.scratch
        self.bin = self.shell.bin

    def run_script(self, body, **variables):
        return self.shell.run(body, **variables)

    def test_layers_and_closing_block(self):
        done = self.run_script('''
ok() { echo working; note "3 cases"; }
broken() { echo "the cause"; false; echo "never reached"; }
by_word() { skip "no emulator here"; }
by_status() { echo "not for this host"; exit 77; }
after_broken() { passed broken || skip "broken failed"; echo ran; }
layer first "a passing layer" "1 s" ok
layer second "a failing layer" "2 s" broken
layer third "skipped by its word" "1 s" by_word
layer fourth "skipped by status 77" "1 s" by_status
layer fifth "needs the second" "1 s" after_broken
skipped_layer sixth "cannot run here" "needs a cross compiler"
closing_block
''')
        output = done.stdout.decode()
        lines = output.splitlines()
        self.assertEqual(done.returncode, 1, output)
        # Each layer is announced with what it is and how long it takes.
        for announced in ("[1] first: a passing layer (about 1 s)",
                          "[2] second: a failing layer (about 2 s)",
                          "[6] sixth: cannot run here"):
            self.assertIn(announced, lines)
        # The failing layer's last lines are shown; the others' output is not.
        self.assertIn("    | the cause", lines)
        self.assertNotIn("working", output)
        self.assertNotIn("never reached", output)
        block = lines[lines.index("Results (logs in logs/):") + 1:]
        self.assertEqual([line.split()[:2] for line in block[:-1]],
                         [["first", "passed"], ["second", "failed"], ["third", "skipped"],
                          ["fourth", "skipped"], ["fifth", "skipped"], ["sixth", "skipped"]])
        for name, remark in (("first", "3 cases"), ("third", "no emulator here"),
                             ("fourth", "not for this host"), ("fifth", "broken failed"),
                             ("sixth", "needs a cross compiler")):
            with self.subTest(name):
                self.assertIn(remark, next(line for line in block if line.split()[0] == name))
        self.assertEqual(block[-1], "layers: 1 passed, 1 failed, 4 skipped")
        with open(os.path.join(self.scratch, "logs", "first.log")) as log:
            self.assertEqual(log.read(), "working\n")

    def test_verdict_without_failures_ends_the_run_with_status_0(self):
        done = self.run_script('layer only "passes" "1 s" true\nclosing_block\n')
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(done.stdout.decode().splitlines()[-1], "layers: 1 passed, 0 failed, 0 skipped")

    def test_missing_required_package_stops_with_the_line_that_installs_it(self):
        done = self.run_script('''
require_packages bash=bash halvetor-test-missing=halvetor-test-missing-command \\
  other-missing=/nonexistent/file-*
echo "not reached"
''')
        output = done.stdout.decode()
        self.assertEqual(done.returncode, 1, output)
        self.assertEqual(output.splitlines()[-1],
                         "  sudo apt-get install halvetor-test-missing other-missing")
        self.assertNotIn("not reached", output)

    def test_a_layer_that_outlasts_its_time_is_stopped_as_hung(self):
        # "0 s" and a grace of one second: stopped after 1 s, with what it
        # started; the layers after it run as ever.
        done = self.run_script('''
hangs() { echo "waiting"; sleep 30 & wait; }
layer stuck "never ends" "0 s" hangs
layer after "runs on" "1 s" true
closing_block
''', HALVETOR_LAYER_GRACE="1")
        output = done.stdout.decode()
        lines = output.splitlines()
        self.assertEqual(done.returncode, 1, output)
        self.assertIn("    FAILED: stopped after 1 s, as hung; the last lines of logs/stuck.log:", lines)
        self.assertIn("    | waiting", lines)
        block = lines[lines.index("Results (logs in logs/):") + 1:]
        self.assertEqual([line.split()[:2] for line in block[:-1]],
                         [["stuck", "failed"], ["after", "passed"]])
        self.assertIn("stopped after 1 s, as hung", block[0])

    def test_a_planned_run_numbers_its_layers_out_of_their_count(self):
        # The plan runs nothing: the layers' commands would leave marks.
        done = self.run_script('''
mark() { echo ran >>marks; }
run() {
  layer first "one" "1 s" mark
  passed first && layer second "after the first" "1 s" mark
  skipped_layer third "" "not here"
  optional_packages "cross-missing=cross-missing-command" && layer fourth "needs a package" "1 s" mark
}
plan_layers run
echo "planned $layer_total"
cat marks 2>/dev/null
run
closing_block
''')
        lines = done.stdout.decode().splitlines()
        self.assertEqual(done.returncode, 0, lines)
        # The plan takes the package as had: the run, which finds it
        # missing, has three layers of the four.
        self.assertEqual(lines[0], "planned 4")
        self.assertEqual([line for line in lines if line.startswith("[")],
                         ["[1/4] first: one (about 1 s)", "[2/4] second: after the first (about 1 s)",
                          "[3/4] third"])
        with open(os.path.join(self.scratch, "marks")) as marks:
            self.assertEqual(marks.read(), "ran\nran\n")

    def test_a_long_layer_says_now_and_then_that_it_goes_on(self):
        done = self.run_script('''
slow() { echo "  first step"; sleep 1.6; echo "second step, a long line $(printf 'x%.0s' {1..120})"; sleep 1.6; }
layer slow "takes a while" "1 s" slow
layer quick "does not" "1 s" true
closing_block
''', HALVETOR_LAYER_TICK="1")
        lines = done.stdout.decode().splitlines()
        self.assertEqual(done.returncode, 0, lines)
        ticks = [line for line in lines if line.startswith("    ... still running after ")]
        self.assertGreaterEqual(len(ticks), 2, lines)
        # (The seconds are the shell's, whole ones, and a busy machine adds some.)
        self.assertRegex(ticks[0], r"^    \.\.\. still running after [12] s: first step$")
        # The log's last line, without its indent, cut to a hundred characters.
        cut = "second step, a long line "
        cut += "x" * (97 - len(cut)) + "..."
        self.assertTrue(any(tick.endswith(" s: " + cut) for tick in ticks), ticks)
        # None after the layer ended, nor for the quick one.
        self.assertLess(lines.index(ticks[-1]), lines.index("[2] quick: does not (about 1 s)"))
        self.assertEqual(len(ticks), len([line for line in lines if "still running" in line]))

    def test_targets_layers_stand_under_its_line_with_its_time(self):
        done = self.run_script('''
layer native "on this machine" "1 s" true
begin_target arm "a build for arm"
layer arm-build "its build" "1 s" true
layer arm-a-long-layer-name "its unit tests" "1 s" false
skipped_layer arm-faults "" "cannot run under the emulator"
end_target
begin_target other "a build for another machine"
if ! optional_packages "cross-missing=cross-missing-command"; then
  skipped_layer other "" "$optional_reason"
fi
end_target
layer last "on this machine again" "1 s" true
closing_block
''')
        lines = done.stdout.decode().splitlines()
        self.assertEqual(done.returncode, 1, lines)
        block = lines[lines.index("Results (logs in logs/):") + 1:]
        self.assertEqual([line[:line.index(" ", 4)].rstrip(":,") for line in block[:-1]],
                         ["  native", "  arm", "    arm-build", "    arm-a-long-layer-name", "    arm-faults",
                          "  other", "    other", "  last"])
        self.assertRegex(block[1], r"^  arm: a build for arm, 0 min [0-9]+ s$")
        self.assertIn("cannot run under the emulator", block[4])
        self.assertIn("needs cross-missing", block[6])
        # The results stand in one column, the targets' layers' too, after
        # the longest name.
        self.assertEqual({line.index(" passed") for line in block if " passed " in line}
                         | {line.index(" failed") for line in block if " failed " in line},
                         {block[0].index(" passed")})
        self.assertEqual(block[-1], "layers: 3 passed, 1 failed, 2 skipped")

    def test_targets_variable_chooses_the_targets_that_run(self):
        # As tests/run_all.sh's cross_target uses it: a target left out is one
        # skipped line, and none of its layers runs (nor installs anything).
        script = '''
layer native "on this machine" "1 s" true
for name in arm windows; do
  begin_target "$name" "a build for $name"
  if target_chosen "$name"; then
    layer "$name-build" "its build" "1 s" touch "$name.built"
  else
    skipped_layer "$name" "" "left out by HALVETOR_TARGETS=$HALVETOR_TARGETS"
  fi
  end_target
done
closing_block
'''
        cases = [
            (None, {"arm", "windows"}),
            ("all", {"arm", "windows"}),
            ("native", set()),
            ("native,windows", {"windows"}),
            ("arm windows", {"arm", "windows"}),
            ("armv7", set()),
        ]
        os.symlink(shutil.which("touch"), os.path.join(self.bin, "touch"))
        for value, built in cases:
            with self.subTest(HALVETOR_TARGETS=value):
                for name in ("arm", "windows"):
                    marker = os.path.join(self.scratch, name + ".built")
                    if os.path.exists(marker):
                        os.remove(marker)
                variables = {} if value is None else {"HALVETOR_TARGETS": value}
                done = self.run_script(script, **variables)
                lines = done.stdout.decode().splitlines()
                self.assertEqual(done.returncode, 0, lines)
                self.assertEqual({name for name in ("arm", "windows")
                                  if os.path.exists(os.path.join(self.scratch, name + ".built"))},
                                 built)
                block = lines[lines.index("Results (logs in logs/):") + 1:]
                left_out = [line for line in block if "left out by" in line]
                self.assertEqual(len(left_out), 2 - len(built), lines)
                for line in left_out:
                    self.assertTrue(line.endswith("left out by HALVETOR_TARGETS=%s" % value), line)
                self.assertEqual(lines[-1], "layers: %d passed, 0 failed, %d skipped"
                                 % (1 + len(built), 2 - len(built)))


if __name__ == "__main__":
    main()
