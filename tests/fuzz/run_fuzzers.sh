#!/usr/bin/env bash
# Builds the fuzz harnesses with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes each from the committed corpus with
# a fixed seed and a fixed number of runs, so that a run does the same work
# on any machine. Fails on any crash or broken invariant; the input that
# shows it is left in build-fuzz/artifacts/ (put it into the corpus once the
# bug is fixed). Without clang it says so and succeeds.
#
#   tests/fuzz/run_fuzzers.sh [runs for convert] [runs for load]
set -euo pipefail
cd "$(dirname "$0")/../.."

convert_runs=${1:-${HALVETOR_FUZZ_CONVERT_RUNS:-45000}}
load_runs=${2:-${HALVETOR_FUZZ_LOAD_RUNS:-45000}}

clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "run_fuzzers: clang++ not found, bounded fuzzing skipped"
  exit 0
fi

out=build-fuzz
mkdir -p "$out/objects" "$out/artifacts"
# Comparison tracing would spend most of the time in the pair table that
# every conversion builds; edge coverage and the corpus find the few byte
# values that matter.
coverage=-fno-sanitize-coverage=trace-cmp
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -DHALVETOR_SANITIZE -Isrc -Itests/support -Itests/fuzz
       -fsanitize=address,undefined -fno-sanitize-recover=all)

# The program's code for this host with coverage for the engine, then each
# harness.
objects=()
for source in $(find src -name '*.cpp' ! -name 'main*.cpp' ! -name '*_windows.cpp' | sort) tests/support/test_files.cpp tests/fuzz/fuzz_support.cpp; do
  object="$out/objects/$(echo "$source" | tr / _).o"
  objects+=("$object")
  if [ ! -e "$object" ] || [ "$source" -nt "$object" ] || [ -n "$(find src tests/support tests/fuzz -name '*.h' -newer "$object")" ]; then
    "$clang" "${flags[@]}" -fsanitize=fuzzer-no-link $coverage -c "$source" -o "$object" &
  fi
done
wait
# A harness left from an earlier run must not stand in for one that fails to build.
for harness in convert load; do
  rm -f "$out/${harness}_fuzz"
  "$clang" "${flags[@]}" -fsanitize=fuzzer $coverage "tests/fuzz/${harness}_fuzz.cpp" "${objects[@]}" \
    -o "$out/${harness}_fuzz" &
done
wait
for harness in convert load; do
  [ -x "$out/${harness}_fuzz" ] || { echo "run_fuzzers: building ${harness}_fuzz failed"; exit 1; }
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-exitcode=86:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-exitcode=86:print_stacktrace=1}
status=0
for harness in convert load; do
  runs=$convert_runs
  [ "$harness" = load ] && runs=$load_runs
  # New inputs go to a scratch directory; the committed corpus is only read.
  scratch="$out/corpus_$harness"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  echo "run_fuzzers: $harness, $runs runs, seed 1"
  start=$SECONDS
  if ! "$out/${harness}_fuzz" -seed=1 -runs="$runs" -max_len=4096 -print_final_stats=1 \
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
