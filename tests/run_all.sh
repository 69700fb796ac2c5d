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
# tests/runner/layers.sh describes both. Another machine's build, tested
# under its emulator, is one `cross_target` line there (described below).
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

# run_ctest DIR [ctest option...]: the tests of a build tree (every one, or
# those the options choose), their count noted for the block.
run_ctest() {
  local dir=$1 total failed skipped status=0
  shift
  # The log is named after the tree and the options, without blanks: "-L
  # ^unit$" for build-windows gives ctest-build-windows-unit.log.
  local options="$*"
  local output=$HALVETOR_LOG_DIR/ctest-${dir//\//_}${options:+-${options//[^a-z0-9_]/}}.log
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "$@" 2>&1 \
    | tee "$output" || status=$?
  failed=$(sed -nE 's/.* ([0-9]+) tests failed out of [0-9]+$/\1/p' "$output")
  total=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' "$output")
  # ctest lists the tests that skipped themselves under "did not run".
  skipped=$(grep -c ' (Skipped)$' "$output" || true)
  local tests="$total tests"
  [ "$total" = 1 ] && tests="1 test"
  if [ -n "$total" ] && [ "$skipped" -gt 0 ]; then
    note "$tests, $failed failed, $skipped of them skipped"
  elif [ -n "$total" ]; then
    note "$tests, $failed failed"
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

# A build for another machine, tested under its emulator: the build tree
# build-NAME/ made with a toolchain file of cmake/toolchains, then one layer
# per label of its ctest tests.
#
# cross_target NAME "what" TOOLCHAIN "package=check ..." LAYERS SKIPPED [PREPARE]
#   LAYERS   the name of an array of "label:duration:what it checks", one
#            layer each, named NAME-label
#   SKIPPED  the name of an array of "layer:why it cannot run there", each
#            reported as skipped on this target only
#   PREPARE  a command run after the build, before the layers (as a layer
#            of its own, NAME-prepare)
# The packages (compilers, emulator, GoogleTest's source) are installed
# where this run may; where they cannot be, the target is reported skipped,
# as it is where HALVETOR_TARGETS leaves it out (HALVETOR_TARGETS=native:
# this machine's layers alone).
cross_target() {
  local name=$1 what=$2 toolchain=$3 packages=$4 prepare=${7:-} entry label duration text
  local -n target_layers=$5 target_skips=$6
  begin_target "$name" "$what"
  if ! target_chosen "$name"; then
    skipped_layer "$name" "" "left out by HALVETOR_TARGETS=$HALVETOR_TARGETS"
    end_target
    return
  fi
  if ! optional_packages "$packages"; then
    skipped_layer "$name" "" "$optional_reason"
    end_target
    return
  fi
  layer "$name-build" "the program and its tests for $name, in build-$name/" "1 min" \
    cross_build "$name" "$toolchain"
  if [ -n "$prepare" ]; then
    layer "$name-prepare" "what the runs under the emulator need first" "1 min" \
      cross_prepare "$name" "$prepare"
  fi
  for entry in "${target_layers[@]}"; do
    IFS=: read -r label duration text <<<"$entry"
    layer "$name-$label" "$text" "$duration" cross_tests "$name" "$label"
  done
  layer "$name-three-line" "the program alone, built with a toolchain file of three lines, through the samples" \
    "10 s" three_line_build "$name" "$toolchain"
  for entry in "${target_skips[@]}"; do
    skipped_layer "$name-${entry%%:*}" "" "${entry#*:}"
  done
  end_target
}

cross_build() {
  cmake -S . -B "build-$1" --toolchain "$2" -DCMAKE_BUILD_TYPE=Release
  cmake --build "build-$1" -j "$jobs"
}

cross_prepare() {
  passed "$1-build" || skip "the build failed"
  "$2" "build-$1"
}

cross_tests() {
  passed "$1-build" || skip "the build failed"
  run_ctest "build-$1" -L "^$2\$"
}

# A toolchain file that names only the system, the processor and the C++
# compiler is all the program needs: the committed one without its C
# compiler (which only GoogleTest's project needs), the program built alone,
# and the samples test of the full build run against it.
three_line_build() {
  passed "$1-build" || skip "the build failed"
  local tree=build-$1-three-line program
  mkdir -p "$tree"
  grep -v -e '^#' -e '^set(CMAKE_C_COMPILER ' "$2" >"$tree/toolchain.cmake"
  cat "$tree/toolchain.cmake"
  if [ "$(grep -c . "$tree/toolchain.cmake")" != 3 ]; then
    echo "$2 has more than the three settings and the C compiler"
    return 1
  fi
  cmake -S . -B "$tree" --toolchain "$tree/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DHALVETOR_TESTS=OFF
  cmake --build "$tree" -j "$jobs"
  for program in "$tree/halvetor" "$tree/halvetor.exe"; do
    [ -f "$program" ] && break
  done
  python3 tests/runner/run_ctest_test.py "build-$1" same_bytes_as_x86_64 \
    HALVETOR_PROGRAM="$PWD/$program" HALVETOR_BUILD_DIR="$PWD/$tree"
}

# What runs on a Linux target under qemu-user: every layer of tests that
# checks the program, each its own ctest label. The durations are those of a
# machine with two cores.
linux_target_layers=(
  "unit:5 s:the unit tests"
  "streams:15 s:the streams: buffers, read-ahead and write-behind, failures"
  "equivalence:2 min:the block loop against the byte-wise loop, at every offset"
  "fuzz:5 s:the fuzzers' corpus through the target's build"
  "cli:10 s:the command line, substitutes, translation files, failures"
  "faults:5 s:failing writes and reads (strace), closed pipes, cut-off pairs"
  "ibm_555:5 s:the IBM 555 conversions, every pair both ways"
  "exhaustive:30 s:every pair of every direction through the program"
  "tables:10 s:the translation files' check through the program"
  "samples:5 s:the samples in all ten directions against the x86-64 bytes"
  "install:15 s:the install tree and the .deb of the target's architecture"
)
linux_target_skips=(
  "sanitize:the sanitizers' runtimes need a dynamically linked program, and the target's are static (qemu-user then needs no libraries of the target)"
  "libfuzzer:the fuzzers run as the build machine's clang build; their corpus runs above"
  "large-input:it measures the process's memory, which under qemu-user is the emulator's"
)

aarch64_packages="g++-aarch64-linux-gnu=aarch64-linux-gnu-g++ gcc-aarch64-linux-gnu=aarch64-linux-gnu-gcc
  qemu-user=qemu-aarch64 googletest=/usr/src/googletest/CMakeLists.txt"
s390x_packages="g++-s390x-linux-gnu=s390x-linux-gnu-g++ gcc-s390x-linux-gnu=s390x-linux-gnu-gcc
  qemu-user=qemu-s390x googletest=/usr/src/googletest/CMakeLists.txt"

# What runs for Windows under Wine: the layers that check halvetor.exe and
# its package. Wine's prefix is made before them, so that no layer pays for
# it or sees its first-run chatter.
windows_target_layers=(
  "unit:10 s:the unit tests, built with MinGW-w64"
  "streams:10 s:the streams: buffers, read-ahead and write-behind, the loader"
  "fuzz:5 s:the fuzzers' corpus through the MinGW-w64 build"
  "cli:1 min:the command line, substitutes, translation files, failures, file names"
  "ibm_555:10 s:the IBM 555 conversions, every pair both ways"
  "exhaustive:30 s:every pair of every direction through the program"
  "install:10 s:the zip with the program, its tables and texts; the samples converted"
  "samples:10 s:the samples in all ten directions against the x86-64 bytes"
)
windows_target_skips=(
  "equivalence:under Wine it takes some 45 min of processor time (2,763 s measured), too long for CI; its three builds of the block loop are the x86-64 code that the Linux equivalence layer checks"
  "faults:strace, process limits and /proc are Linux means, and Wine runs its own threads"
  "tables:the translation files are the same bytes for every target; their check through the program runs on the Linux targets"
  "sanitize:MinGW-w64 has no AddressSanitizer runtime"
  "large-input:it measures the process's memory, which under Wine is Wine's"
)
windows_packages="g++-mingw-w64-x86-64-posix=x86_64-w64-mingw32-g++-posix
  gcc-mingw-w64-x86-64-posix=x86_64-w64-mingw32-gcc-posix wine=wine wine64=/usr/lib/wine/wine64
  googletest=/usr/src/googletest/CMakeLists.txt"

# make_wine_prefix BUILD_DIR: the build's Wine prefix, made by one run of
# the tests' own runner (it also starts Wine's server and services).
make_wine_prefix() {
  local runner
  read -r -a runner <"$1/runner.txt"
  "${runner[@]}" cmd /c exit
}

layer build "the program and its tests, built in build/" "1 min" build_release
layer tests "every ctest test in build/: unit, cli, tables, install, faults, ..." "1 min" tests_release
layer without-gtest "the program built alone, as on a machine without GoogleTest" "10 s" without_gtest
layer sanitize "the build and every test under ASan and UBSan, in build-sanitize/" "3 min" sanitize
layer fuzz "each fuzz harness for a fixed number of runs, in build-fuzz/" "3 min" fuzz
layer large-input "${HALVETOR_LARGE_INPUT_MIB:-256} MiB through a pipe, every byte compared" "10 s" large_input

cross_target aarch64 "Linux arm64 under qemu-aarch64" cmake/toolchains/aarch64-linux-gnu.cmake \
  "$aarch64_packages" linux_target_layers linux_target_skips
cross_target s390x "Linux s390x (big-endian) under qemu-s390x" cmake/toolchains/s390x-linux-gnu.cmake \
  "$s390x_packages" linux_target_layers linux_target_skips
cross_target windows "Windows x86-64 (MinGW-w64) under Wine" cmake/toolchains/x86_64-w64-mingw32.cmake \
  "$windows_packages" windows_target_layers windows_target_skips make_wine_prefix

closing_block
