#!/usr/bin/env bash
# Builds halvetor and runs every layer of its tests, then prints a closing
# block: each layer passed, failed or skipped, and as the last line the
# verdict over the layers. Exits non-zero when any layer failed.
#
# What the layers need is installed with apt-get where this run may (as
# root); where it cannot be, the run stops with the line that installs it.
# Each layer's output goes to build/test-logs/<layer>.log.
#
# To add a layer, write a function below and one `layer` (or, when it needs
# packages the x86-64 layers do not, `optional_layer`) line at the end;
# tests/runner/layers.sh describes both.
set -uo pipefail
cd "$(dirname "$0")/.."
# Python must not write bytecode into the source tree.
export PYTHONDONTWRITEBYTECODE=1
jobs=${HALVETOR_JOBS:-$(nproc 2>/dev/null || echo 2)}
source tests/runner/layers.sh

# What the x86-64 layers need: the Debian package and what shows it is there.
require_packages \
  cmake=cmake make=make g++=g++ libgtest-dev=/usr/include/gtest/gtest.h python3=python3 \
  libc-bin=iconv groff-base=groff dpkg=dpkg-deb strace=strace time=/usr/bin/time \
  clang=clang++ \
  libclang-rt-dev='/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' \
  lintian=lintian parallel=parallel

# run_ctest DIR: every test of a build tree, its count noted for the block.
run_ctest() {
  local output=$HALVETOR_LOG_DIR/ctest-${1//\//_}.log total failed skipped
  local status=0
  ctest --test-dir "$1" --output-on-failure -j "$jobs" 2>&1 | tee "$output" || status=$?
  failed=$(sed -nE 's/.* ([0-9]+) tests failed out of [0-9]+$/\1/p' "$output")
  total=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' "$output")
  # ctest lists the tests that skipped themselves under "did not run".
  skipped=$(grep -c ' (Skipped)$' "$output" || true)
  if [ -n "$total" ] && [ "$skipped" -gt 0 ]; then
    note "$total tests, $failed failed, $skipped of them skipped"
  elif [ -n "$total" ]; then
    note "$total tests, $failed failed"
  fi
  return "$status"
}

build_release() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j "$jobs"
}

tests_release() {
  passed build || skip "the build failed"
  run_ctest build
}

without_gtest() {
  python3 tests/fresh_build/without_gtest.py build/without-gtest
}

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# leak checking on. A finding ends the process with status 86, which no test
# takes for the program's own status 1.
sanitize() {
  cmake -S . -B build-sanitize -DHALVETOR_SANITIZE=ON
  cmake --build build-sanitize -j "$jobs"
  ASAN_OPTIONS=exitcode=86:detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
  UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
    run_ctest build-sanitize
}

# Bounded fuzzing: fixed seed and number of runs.
fuzz() {
  bash tests/fuzz/run_fuzzers.sh
}

# Several hundred MiB through a pipe; tests/large_input/large_input.py
# build/halvetor runs the full 4 GiB.
large_input() {
  passed build || skip "the build failed"
  python3 tests/large_input/large_input.py build/halvetor "${HALVETOR_LARGE_INPUT_MIB:-256}"
}

layer build "the program and its tests, built in build/" "1 min" build_release
layer tests "every ctest test in build/: unit, cli, tables, install, faults, ..." "1 min" tests_release
layer without-gtest "the program built alone, as on a machine without GoogleTest" "10 s" without_gtest
layer sanitize "the build and every test under ASan and UBSan, in build-sanitize/" "3 min" sanitize
layer fuzz "each fuzz harness for a fixed number of runs, in build-fuzz/" "3 min" fuzz
layer large-input "${HALVETOR_LARGE_INPUT_MIB:-256} MiB through a pipe, every byte compared" "10 s" large_input

closing_block
