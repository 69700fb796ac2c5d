#!/usr/bin/env bash
# Builds halvetor and runs every layer of its tests, then prints a closing
# block: each layer passed, failed or skipped, and as the last line the
# verdict over the layers. Exits non-zero when any layer failed.
#
# What the layers need is installed with apt-get where this run may (as
# root); where it cannot be, the run stops with the line that installs it.
# Each layer's output goes to build/test-logs/<layer>.log.
#
# To add a layer, write a function below and one `layer` line in main;
# tests/runner/layers.sh describes it. The layers of ctest tests are listed
# by CMake (cmake/test_layers.cmake). Another machine's build, tested under
# its emulator, is one `cross_target` line there (described below).
#
# The runner's own test (tests/runner/) sources this file, which then only
# defines its functions, and runs them with commands of its own on PATH.
set -uo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ "${BASH_SOURCE[0]}" != "$0" ] || cd "$source_dir"
# Python must not write bytecode into the source tree.
export PYTHONDONTWRITEBYTECODE=1
jobs=${HALVETOR_JOBS:-$(nproc 2>/dev/null || echo 2)}
source "$source_dir/tests/runner/layers.sh"

# run_ctest DIR [ctest option...]: the tests of a build tree (every one, or
# those the options choose), their count noted for the block from the
# results ctest writes as JUnit XML. Fails where ctest fails, and where its
# results hold a failed test or are missing.
run_ctest() {
  local dir=$1 counts total failed skipped status=0
  shift
  # The log is named after the tree and the letters, digits and underscores
  # of the options: "-L ^unit$" for build-windows gives
  # ctest-build-windows-Lunit.log, "-R ^LibraryThreads$" for build-tsan
  # ctest-build-tsan-RLibraryThreads.log.
  local options="$*"
  local name=ctest-${dir//\//_}${options:+-${options//[^A-Za-z0-9_]/}}
  local output=$HALVETOR_LOG_DIR/$name.log results=$HALVETOR_LOG_DIR/$name.xml
  [[ $results == /* ]] || results=$PWD/$results
  rm -f "$results"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" \
    --output-junit "$results" "$@" 2>&1 | tee "$output" || status=$?
  if ! counts=$(ctest_counts "$results" 2>&1); then
    echo "run_ctest: ctest left no readable results in $results: $counts"
    return 1
  fi
  read -r total failed skipped <<<"$counts"
  local tests="$total tests"
  [ "$total" = 1 ] && tests="1 test"
  if [ "$skipped" -gt 0 ]; then
    note "$tests, $failed failed, $skipped of them skipped"
  else
    note "$tests, $failed failed"
  fi
  [ "$status" = 0 ] || return "$status"
  [ "$failed" = 0 ]
}

# The labels of a build tree's layers, as "unit, cli, ...".
layer_labels() {
  local kind label rest labels=()
  while IFS=$'\t' read -r kind label rest; do
    [ "$kind" = layer ] && labels+=("$label")
  done <"$1/test-layers.txt"
  local IFS=,
  echo "${labels[*]}" | sed 's/,/, /g'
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

# The library's converters, each in a thread of its own at the same time,
# under ThreadSanitizer, in build-tsan/: only the library and that test are
# built. A finding ends the test with status 86.
thread_sanitize() {
  local flags="-fsanitize=thread -g -O1"
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVETOR_STATIC=OFF \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
  cmake --build build-tsan -j "$jobs" --target library_threads_test
  TSAN_OPTIONS=exitcode=86:halt_on_error=1:second_deadlock_stack=1 \
    run_ctest build-tsan -R '^LibraryThreads$'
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
# per layer of its ctest tests that CMake lists for the target
# (build-NAME/test-layers.txt, written by cmake/test_layers.cmake), named
# NAME-label, and the layers it cannot run, reported as skipped.
#
# cross_target NAME "what" TOOLCHAIN "package=check ..." [PREPARE]
#   PREPARE  a command run after the build, before the layers (as a layer
#            of its own, NAME-prepare)
# The packages (compilers, emulator, GoogleTest's source) are installed
# where this run may; where they cannot be, the target is reported skipped,
# as it is where HALVETOR_TARGETS leaves it out (HALVETOR_TARGETS=native:
# this machine's layers alone).
cross_target() {
  local name=$1 what=$2 toolchain=$3 packages=$4 prepare=${5:-} kind label duration text
  local list="" entries=() planned=0
  begin_target "$name" "$what"
  if ! target_chosen "$name"; then
    skipped_layer "$name" "" "left out by HALVETOR_TARGETS=$HALVETOR_TARGETS"
    end_target
    return
  fi
  # The count of the run's layers took this target's as they were planned;
  # where they turn out otherwise, it is made true before they are shown.
  [ "$planning" = yes ] || planned=$(count_layers cross_target "$@")
  if ! optional_packages "$packages"; then
    recount_target "$planned" 1
    skipped_layer "$name" "" "$optional_reason"
    end_target
    return
  fi
  layer "$name-build" "the program and its tests for $name, in build-$name/" "1 min" \
    cross_build "$name" "$toolchain"
  [ "$planning" = yes ] || recount_target "$planned" "$(count_layers cross_target "$@")"
  if [ -n "$prepare" ]; then
    layer "$name-prepare" "what the runs under the emulator need first" "1 min" \
      cross_prepare "$name" "$prepare"
  fi
  if passed "$name-build" && list=$(target_layer_list "$name" "$toolchain"); then
    mapfile -t entries <"$list"
  else
    skipped_layer "$name-tests" "" "the build failed: no list of its layers"
  fi
  for entry in "${entries[@]}"; do
    IFS=$'\t' read -r kind label duration text <<<"$entry"
    [ "$kind" = layer ] && layer "$name-$label" "$text" "$duration" cross_tests "$name" "$label"
  done
  layer "$name-three-line" "the program alone, built with a toolchain file of three lines, through the samples" \
    "10 s" three_line_build "$name" "$toolchain"
  for entry in "${entries[@]}"; do
    IFS=$'\t' read -r kind label duration <<<"$entry"
    [ "$kind" = skipped ] && skipped_layer "$name-$label" "" "$duration"
  done
  end_target
}

# recount_target PLANNED NOW: the target's layers are NOW where PLANNED were
# counted.
recount_target() {
  [ -z "$layer_total" ] || layer_total=$((layer_total - $1 + $2))
}

# target_layer_list NAME TOOLCHAIN: the file that lists the target's layers,
# the one its build wrote. While the run is planned, before that build, the
# list that cmake/test_layers.cmake writes for such a target (Windows where
# the toolchain file says so) stands in for it.
target_layer_list() {
  local list=build-$1/test-layers.txt windows=OFF plan
  if [ -f "$list" ]; then
    echo "$list"
  elif [ "$planning" = yes ]; then
    plan=$HALVETOR_LOG_DIR/planned-layers-$1
    mkdir -p "$plan"
    grep -q '^set(CMAKE_SYSTEM_NAME Windows)' "$2" 2>/dev/null && windows=ON
    (cd "$plan" && cmake -DCMAKE_CROSSCOMPILING=ON "-DWIN32=$windows" \
      -P "$source_dir/cmake/test_layers.cmake") >/dev/null 2>&1 && [ -f "$plan/test-layers.txt" ] &&
      echo "$plan/test-layers.txt"
  else
    return 1
  fi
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
  local tree=build-$1-three-line program candidate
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
  program=
  for candidate in "$tree/halvetor" "$tree/halvetor.exe"; do
    [ -f "$candidate" ] && program=$candidate && break
  done
  if [ -z "$program" ]; then
    echo "$tree holds no program: neither halvetor nor halvetor.exe was built"
    return 1
  fi
  python3 tests/runner/run_ctest_test.py "build-$1" SameBytesAsX86_64 \
    HALVETOR_PROGRAM="$PWD/$program" HALVETOR_BUILD_DIR="$PWD/$tree" \
    HALVETOR_FORCED_BUILD_PROGRAM=
}

aarch64_packages="g++-aarch64-linux-gnu=aarch64-linux-gnu-g++ gcc-aarch64-linux-gnu=aarch64-linux-gnu-gcc
  qemu-user=qemu-aarch64 googletest=/usr/src/googletest/CMakeLists.txt"
s390x_packages="g++-s390x-linux-gnu=s390x-linux-gnu-g++ gcc-s390x-linux-gnu=s390x-linux-gnu-gcc
  qemu-user=qemu-s390x googletest=/usr/src/googletest/CMakeLists.txt"

windows_packages="g++-mingw-w64-x86-64-posix=x86_64-w64-mingw32-g++-posix
  gcc-mingw-w64-x86-64-posix=x86_64-w64-mingw32-gcc-posix wine=wine wine64=/usr/lib/wine/wine64
  googletest=/usr/src/googletest/CMakeLists.txt"

# make_wine_prefix BUILD_DIR: the build's Wine prefix, made by one run of
# the tests' own runner (it also starts Wine's server and services), before
# the Windows layers, so that no layer pays for it or sees its first-run
# chatter.
make_wine_prefix() {
  local runner
  read -r -a runner <"$1/runner.txt"
  "${runner[@]}" cmd /c exit
}

# The web page: its WebAssembly modules and files, built with clang for
# wasm32 in build-web/ (cmake/toolchains/wasm32.cmake), then its tests in
# headless Chromium (tests/browser/page_test.mjs), driven by puppeteer-core
# as tests/browser/package-lock.json pins it, which npm ci installs from the
# registry into tests/browser/node_modules/ when it is not there yet. The
# packages are Debian's; a node that is already on PATH (not Debian's,
# perhaps) is taken as it is: puppeteer-core 24 needs node 18 or later.
web_packages="clang=clang++ lld=wasm-ld wasi-libc=/usr/include/wasm32-wasi/stdlib.h
  libc++-dev-wasm32=/usr/lib/llvm-*/lib/wasm32-wasi/libc++.a
  libclang-rt-dev-wasm32=/usr/lib/llvm-*/lib/clang/*/lib/wasi/libclang_rt.builtins-wasm32.a
  nodejs=node npm=npm chromium=chromium fonts-wqy-zenhei=/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"

web_page() {
  if ! optional_packages "$web_packages"; then
    skipped_layer web-build "" "$optional_reason"
    skipped_layer browser "" "$optional_reason"
    return
  fi
  layer web-build "the web page's two modules, its folder and its single file, built for wasm32 in build-web/" \
    "20 s" web_build
  layer browser "the web page in headless Chromium (Debian's chromium, fonts-wqy-zenhei, puppeteer-core from npm): every direction, the saves, the single file, 64 MiB" \
    "20 s" browser_tests
}

web_build() {
  cmake -S . -B build-web --toolchain cmake/toolchains/wasm32.cmake
  cmake --build build-web -j "$jobs"
}

browser_tests() {
  passed build || skip "the program's build failed: no bytes to compare with"
  passed web-build || skip "the web page's build failed"
  local driver=tests/browser/node_modules/puppeteer-core/package.json
  if [ ! -f "$driver" ] || [ tests/browser/package-lock.json -nt "$driver" ]; then
    (cd tests/browser && npm ci --no-audit --no-fund)
  fi
  note "node $(node --version), $( (/usr/lib/chromium/chromium --version 2>/dev/null || chromium --version) | sed "s/ *$//")"
  HALVETOR_PROGRAM=$PWD/build/halvetor HALVETOR_WEB_BUILD=$PWD/build-web \
    HALVETOR_SCREENSHOTS=$PWD/build-web node tests/browser/page_test.mjs
}

main() {
  # What the x86-64 layers need: the Debian package and what shows it is there.
  require_packages \
    cmake=cmake make=make g++=g++ libgtest-dev=/usr/include/gtest/gtest.h python3=python3 \
    libc-bin=iconv groff-base=groff dpkg=dpkg-deb dpkg-dev=dpkg-shlibdeps pkgconf=pkg-config strace=strace time=/usr/bin/time \
    clang=clang++ \
    libclang-rt-dev='/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' \
    lintian=lintian parallel=parallel

  plan_layers every_layer
  every_layer
  closing_block
}

# Every layer, each target's among them, in the order they run.
every_layer() {
  layer build "the program and its tests, built in build/" "1 min" build_release
  local labels=""
  [ -f build/test-layers.txt ] && labels=": $(layer_labels build)"
  layer tests "every ctest test in build/$labels" "1 min" tests_release
  layer without-gtest "the program built alone, as on a machine without GoogleTest" "10 s" without_gtest
  layer sanitize "the build and every test under ASan and UBSan, in build-sanitize/" "3 min" sanitize
  layer thread-sanitize "converters in threads of their own at once, under ThreadSanitizer, in build-tsan/" \
    "20 s" thread_sanitize
  layer fuzz "each fuzz harness for a fixed number of runs, in build-fuzz/" "3 min" fuzz
  layer large-input "${HALVETOR_LARGE_INPUT_MIB:-256} MiB through a pipe, every byte compared" "10 s" \
    large_input
  web_page

  cross_target aarch64 "Linux arm64 under qemu-aarch64" cmake/toolchains/aarch64-linux-gnu.cmake \
    "$aarch64_packages"
  cross_target s390x "Linux s390x (big-endian) under qemu-s390x" cmake/toolchains/s390x-linux-gnu.cmake \
    "$s390x_packages"
  cross_target windows "Windows x86-64 (MinGW-w64) under Wine" cmake/toolchains/x86_64-w64-mingw32.cmake \
    "$windows_packages" make_wine_prefix
}

[ "${BASH_SOURCE[0]}" != "$0" ] || main "$@"
