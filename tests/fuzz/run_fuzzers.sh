#!/usr/bin/env bash
# Builds the fuzz harnesses with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in the build tree build-fuzz, and fuzzes each from the committed corpus with
# a fixed seed and a fixed number of runs, so that a run does the same work
# on any machine. Fails on any crash or broken invariant; the input that
# shows it is left in build-fuzz/artifacts/ (put it into the corpus once the
# bug is fixed). Without clang it says so and succeeds.
#
#   tests/fuzz/run_fuzzers.sh [runs for convert] [runs for load] [runs for words] [runs for pieces]
set -euo pipefail
cd "$(dirname "$0")/../.."

convert_runs=${1:-${HALVETOR_FUZZ_CONVERT_RUNS:-45000}}
load_runs=${2:-${HALVETOR_FUZZ_LOAD_RUNS:-45000}}
words_runs=${3:-${HALVETOR_FUZZ_WORDS_RUNS:-30000}}
pieces_runs=${4:-${HALVETOR_FUZZ_PIECES_RUNS:-60000}}

clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "run_fuzzers: clang++ not found, bounded fuzzing skipped"
  exit 0
fi

out=build-fuzz
mkdir -p "$out/artifacts"
# A build tree of its own: every file of the program compiled with coverage
# for the engine and the sanitizers, each build of the block loop with its
# own flags as in the program, and the harnesses linked with libFuzzer.
cmake -S . -B "$out" -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=Debug -DHALVETOR_FUZZ=ON \
  >"$out/configure.log" 2>&1 || { cat "$out/configure.log"; echo "run_fuzzers: configuring failed"; exit 1; }
# A harness left from an earlier run must not stand in for one that fails to build.
rm -f "$out/tests/fuzz/convert_fuzz" "$out/tests/fuzz/load_fuzz" "$out/tests/fuzz/words_fuzz" \
  "$out/tests/fuzz/pieces_fuzz"
if ! cmake --build "$out" -j "$(nproc 2>/dev/null || echo 2)" --target convert_fuzz load_fuzz words_fuzz pieces_fuzz \
    >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "run_fuzzers: building the harnesses failed"
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-exitcode=86:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-exitcode=86:print_stacktrace=1}
status=0
for harness in convert load words pieces; do
  runs=$convert_runs
  [ "$harness" = load ] && runs=$load_runs
  [ "$harness" = words ] && runs=$words_runs
  [ "$harness" = pieces ] && runs=$pieces_runs
  # New inputs go to a scratch directory; the committed corpus is only read.
  scratch="$out/corpus_$harness"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  echo "run_fuzzers: $harness, $runs runs, seed 1"
  start=$SECONDS
  if ! "$out/tests/fuzz/${harness}_fuzz" -seed=1 -runs="$runs" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/${harness}-" "$scratch" "tests/fuzz/corpus/$harness" \
      </dev/null >"$out/${harness}.log" 2>&1; then
    status=1
    tail -n 60 "$out/${harness}.log"
    echo "run_fuzzers: $harness FAILED; inputs in $out/artifacts/"
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$out/${harness}.log" || true
    echo "run_fuzzers: $harness passed in $((SECONDS - start)) s"
  fi
done
exit $status
