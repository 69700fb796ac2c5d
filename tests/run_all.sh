#!/usr/bin/env bash
# Builds halvetor and runs every layer of its tests. Exits non-zero when any fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# leak checking on. A finding ends the process with status 86, which no
# test takes for the program's own status 1.
cmake -S . -B build-sanitize -DHALVETOR_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=exitcode=86:detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# Bounded fuzzing, where clang is installed: fixed seed and number of runs.
bash tests/fuzz/run_fuzzers.sh

# Several hundred MiB through a pipe; tests/large_input/large_input.py
# build/halvetor runs the full 4 GiB.
python3 tests/large_input/large_input.py build/halvetor "${HALVETOR_LARGE_INPUT_MIB:-256}"
