#!/usr/bin/env python3
"""Runs one test of a build tree as CTest would (its command, its working
directory and its environment), with some of its environment variables
given other values: the samples test of a full build, for instance, against
the program of a build made without tests.

Usage: run_ctest_test.py BUILD_DIR TEST_NAME [VARIABLE=VALUE...]

Ends with the test's own status; 77, a test that skipped itself, counts as
a failure here, since the caller asked for this one test to run.
"""

import json
import os
import re
import subprocess
import sys


def registered_test(build_dir, name):
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1",
                              "-R", "^%s$" % re.escape(name)],
                             stdout=subprocess.PIPE, check=True).stdout
    tests = json.loads(listing)["tests"]
    if len(tests) != 1:
        raise SystemExit("run_ctest_test: %s has no test named %s" % (build_dir, name))
    return tests[0]


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__.strip())
    build_dir, name, overrides = sys.argv[1], sys.argv[2], sys.argv[3:]
    test = registered_test(build_dir, name)
    properties = {entry["name"]: entry["value"] for entry in test.get("properties", [])}
    environment = dict(os.environ)
    for setting in properties.get("ENVIRONMENT", []) + overrides:
        variable, _, value = setting.partition("=")
        environment[variable] = value
    status = subprocess.run(test["command"], env=environment,
                            cwd=properties.get("WORKING_DIRECTORY")).returncode
    if status == properties.get("SKIP_RETURN_CODE"):
        print("run_ctest_test: %s skipped itself" % name, file=sys.stderr)
        status = 1
    sys.exit(status)


if __name__ == "__main__":
    main()
