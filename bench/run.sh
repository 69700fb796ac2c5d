#!/usr/bin/env bash
# Benchmark: halvetor in all ten directions against cat, dd bs=64K and iconv
# on the same generated text, each build of the block loop against the one
# the processor chooses, then peak memory and start-up time; then the same
# with HALVWORDS on beside off, in every direction that has a word file;
# then the web page's modules in node and in Chromium (bench/web_speed.mjs).
#
#   bash bench/run.sh            64 MiB of text per coding, 7 timed runs
#   BENCH_MIB=16 BENCH_RUNS=5 bash bench/run.sh
#
# Needs bash, python3, cmake, g++, iconv, hyperfine and /usr/bin/time; as
# root it installs what is missing with apt-get, as the tests' runner does
# (tests/runner/layers.sh, its log in build-bench/logs/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mib=${BENCH_MIB:-64}
runs=${BENCH_RUNS:-7}

HALVETOR_LOG_DIR=build-bench/logs
source tests/runner/layers.sh
needing_packages="bench: the benchmark needs"
# Running text for the words: the zh_CN manual pages and the Chinese fortunes.
require_packages hyperfine=hyperfine time=/usr/bin/time libc-bin=iconv \
  manpages-zh=/usr/share/man/zh_CN fortunes-zh=/usr/share/games/fortunes/chinese.u8

# A release build of the program alone, and the benchmark's own program that
# takes the block loop's build from its first argument.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHALVETOR_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" --target halvetor halvetor_forced_build \
  halvetor_library_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cp build-bench/halvetor build-bench/halvetor_forced_build build-bench/halvetor_library_bench "$work/bin/"
halvetor="$work/bin/halvetor"
forced="$work/bin/halvetor_forced_build"
library_bench="$work/bin/halvetor_library_bench"

tables=(halvetgb.cod halvetgj.cod halvetbg.cod halvetbj.cod halvetjg.cod halvetjb.cod)
have_tables=yes
for t in "${tables[@]}"; do [ -f "data/$t" ] || have_tables=no; done
if [ $have_tables = yes ]; then
  cp data/*.cod "$work/bin/"
  cp data/*.wrd "$work/bin/" 2>/dev/null || true
  echo "translation tables: data/"
else
  python3 bench/make_tables.py "$work/bin"
  echo "translation tables: crafted for timing (data/ does not hold all six)"
fi

size=$((mib * 1024 * 1024))
for coding in gb big jis; do
  python3 bench/make_corpus.py $coding $size "$work/$coding.txt"
done
# IBM 555 text: the Big5 text converted by the program itself.
"$halvetor" -big "$work/big.txt" -ibm "$work/ibm.txt" </dev/null
python3 - "$work" <<'EOF'
import sys
for coding in ("gb", "big", "jis", "ibm"):
    data = open(f"{sys.argv[1]}/{coding}.txt", "rb").read()
    lead = 0x89 if coding == "ibm" else 0xA0
    i = pairs = 0
    n = len(data)
    while i < n:
        if data[i] >= lead:
            pairs += 1
            i += 2
        else:
            i += 1
    print(f"corpus {coding:3}: {n / 2**20:6.1f} MiB, {200 * pairs / n:4.1f} % in double-byte characters")
EOF
echo

# Times one set of commands side by side; prints "name median_seconds" lines.
# The output file is removed before each run, so no tool pays for
# truncating the previous run's output. cat and iconv write through a shell
# redirection (a shell start, well under a millisecond, is in their times).
time_commands() {
  local json="$work/times.json"
  local args=()
  while [ $# -gt 0 ]; do
    args+=(-n "$1" "$2")
    shift 2
  done
  hyperfine -N -w 1 -r "$runs" --prepare "rm -f $work/out" --export-json "$json" \
    --style none "${args[@]}" </dev/null >/dev/null 2>&1
  python3 - "$json" <<'EOF'
import json, sys
for result in json.load(open(sys.argv[1]))["results"]:
    print(result["command"], result["median"])
EOF
}

# The row, the words, the input coding, and iconv's names of the two codings
# ("" where iconv has no such coding).
directions=(
  "1 -gb -big gb GB2312 BIG5"
  "2 -gb -ibm gb - -"
  "3 -gb -jis gb GB2312 EUC-JP"
  "4 -big -gb big BIG5 GB2312"
  "5 -big -ibm big - -"
  "6 -big -jis big BIG5 EUC-JP"
  "7 -jis -gb jis EUC-JP GB2312"
  "8 -jis -big jis EUC-JP BIG5"
  "9 -ibm -big ibm - -"
  "10 -ibm -gb ibm - -"
)

# The yardstick of the goals: iconv from GB 2312 to Big5 on the GB 2312 text.
# It is timed again beside every direction, so that each row's ratio holds
# even when the machine's speed drifts during the run.
out="$work/out"
yardstick="/bin/sh -c 'exec iconv -c -f GB2312 -t BIG5 $work/gb.txt >$out'"

printf '%-10s %9s %8s %9s %9s %9s %9s %8s %8s %9s %10s %8s %s\n' direction "halv ms" "MB/s" \
  "cat ms" "dd ms" "iconv ms" "iconv MB/s" "/cat" "/dd" "/iconv" "gb>big ms" "/gb>big" goals
failed=0
# The program's median time in each direction, for the library's rows.
declare -A program_seconds
for d in "${directions[@]}"; do
  read -r row from to coding iconv_from iconv_to <<<"$d"
  in="$work/$coding.txt"
  cmds=(halvetor "$halvetor $from $in $to $out"
        cat "/bin/sh -c 'exec cat $in >$out'"
        dd "dd if=$in of=$out bs=64K status=none")
  if [ "$iconv_from" != - ]; then
    cmds+=(iconv "/bin/sh -c 'exec iconv -c -f $iconv_from -t $iconv_to $in >$out'")
  fi
  # Row 1's own iconv is the yardstick.
  [ "$row" = 1 ] || cmds+=(yardstick "$yardstick")
  results=$(time_commands "${cmds[@]}")
  program_seconds[$row]=$(awk '$1 == "halvetor" {print $2}' <<<"$results")
  bytes=$(stat -c %s "$in")
  python3 - "$from $to" "$bytes" "$results" <<'EOF' || failed=1
import sys
name, size = sys.argv[1], int(sys.argv[2])
t = dict((line.split()[0], float(line.split()[1])) for line in sys.argv[3].splitlines())
yard = t.get("yardstick", t.get("iconv"))
h = t["halvetor"]
iconv = t.get("iconv")
def ms(x): return f"{1000 * x:9.1f}" if x is not None else f"{'-':>9}"
def ratio(x): return f"{h / x:8.2f}" if x is not None else f"{'-':>8}"
mbs = lambda x: f"{size / x / 1e6:9.0f}" if x is not None else f"{'-':>9}"
ok = h <= 0.5 * yard and h <= 2.5 * t["dd"]
print(f"{name:<10} {ms(h)} {size / h / 1e6:8.0f} {ms(t['cat'])} {ms(t['dd'])} {ms(iconv)} "
      f"{mbs(iconv)} {ratio(t['cat'])} {ratio(t['dd'])} {ratio(iconv)} {1000 * yard:10.1f} {h / yard:8.2f} "
      f"{'met' if ok else 'MISSED'}")
sys.exit(0 if ok else 1)
EOF
done
echo "goals: halvetor's time at most 0.5 of iconv GB2312 to BIG5's (timed beside each direction) and at most 2.5 of dd's"
echo
# The library's conversion of the same text in memory (bench/library_bench.cpp):
# the input read once, converted by halvetor_convert in one piece and in
# pieces of 256 KiB, beside the program's file-to-file time of the table
# above. Each way is first checked against the program's output bytes.
echo "library in memory (halvetor_convert), median of $runs runs, beside the program's file-to-file time:"
printf '%-10s %9s %9s %8s %9s %8s %9s %9s\n' direction "prog ms" "one ms" "MB/s" "256K ms" "MB/s" \
  "one/prog" "256K/prog"
room_rows=()
for d in "${directions[@]}"; do
  read -r row from to coding _ <<<"$d"
  in="$work/$coding.txt"
  "$halvetor" "$from" "$in" "$to" "$out" </dev/null
  if ! line=$("$library_bench" "$work/bin" "$from" "$to" "$in" "$runs" "$out"); then
    echo "$from $to: the library's run failed"
    failed=1
    continue
  fi
  read -r _ _ one pieces below words words_below <<<"$line"
  room_rows+=("$from $to $pieces $below $words $words_below")
  python3 - "$from $to" "$(stat -c %s "$in")" "${program_seconds[$row]}" "$one" "$pieces" <<'EOF'
import sys
name, size, program = sys.argv[1], int(sys.argv[2]), 1000 * float(sys.argv[3])
one, pieces = float(sys.argv[4]), float(sys.argv[5])
print(f"{name:<10} {program:9.1f} {one:9.1f} {size / one / 1e3:8.0f} {pieces:9.1f} "
      f"{size / pieces / 1e3:8.0f} {one / program:9.2f} {pieces / program:9.2f}")
EOF
done
echo

# The same 256 KiB pieces with each call given halvetor_output_bound's room
# and one byte less, words off and on: a call converts once whatever its
# room, so the two rooms go at one speed (below/bound near 1).
echo "library in 256 KiB pieces, the room at the bound and one byte below it, median of $runs runs:"
printf '%-10s %11s %11s %8s %11s %11s %8s\n' direction "off bound" "off below" "below/" \
  "on bound" "on below" "below/"
for r in "${room_rows[@]}"; do
  read -r from to pieces below words words_below <<<"$r"
  python3 - "$from $to" "$pieces" "$below" "$words" "$words_below" <<'EOF'
import sys
name, off, off_below, on, on_below = sys.argv[1], *map(float, sys.argv[2:])
print(f"{name:<10} {off:8.1f} ms {off_below:8.1f} ms {off_below / off:8.2f} "
      f"{on:8.1f} ms {on_below:8.1f} ms {on_below / on:8.2f}")
EOF
done
echo

# Each build of the block loop that runs here, forced through the benchmark's
# program, timed beside the shipped program (which takes the build this
# processor chooses) on one direction from each source coding. Goal: the
# portable build at no less than half the speed of the sse2_popcnt build.
read -r -a builds < <("$forced" -builds | head -n 1)
chosen=$("$forced" -builds | tail -n 1)
echo "block loop builds that run here: ${builds[*]}; the program chooses $chosen"
printf '%-15s' build
build_directions=("-gb -big gb" "-big -gb big" "-jis -gb jis" "-ibm -big ibm")
for d in "${build_directions[@]}"; do
  read -r from to coding <<<"$d"
  printf ' %12s %8s' "${from#-}>${to#-} ms" "/chosen"
done
echo
build_results=""
for d in "${build_directions[@]}"; do
  read -r from to coding <<<"$d"
  in="$work/$coding.txt"
  cmds=(chosen "$halvetor $from $in $to $out")
  for b in "${builds[@]}"; do cmds+=("$b" "$forced $b $from $in $to $out"); done
  build_results+="$(time_commands "${cmds[@]}")"$'\n'
done
python3 - "$chosen" "$build_results" "${builds[@]}" <<'EOF' || failed=1
import sys
chosen, lines, builds = sys.argv[1], sys.argv[2], sys.argv[3:]
# One dictionary of times per direction, in the order they were timed.
times = []
for line in lines.splitlines():
    if not line.strip():
        continue
    name, seconds = line.split()
    if name == "chosen":
        times.append({})
    times[-1][name] = float(seconds)
for build in ["chosen"] + builds:
    label = f"{chosen} (shipped)" if build == "chosen" else build
    row = f"{label:<15}"
    for t in times:
        row += f" {1000 * t[build]:12.1f} {t[build] / t['chosen']:8.2f}"
    print(row)
if "portable" in builds and "sse2_popcnt" in builds:
    worst = max(t["portable"] / t["sse2_popcnt"] for t in times)
    ok = worst <= 2.0
    print(f"goal: the portable build at no less than half the speed of sse2_popcnt (its time at "
          f"most 2.00 of sse2_popcnt's): at most {worst:.2f}, {'met' if ok else 'MISSED'}")
    sys.exit(0 if ok else 1)
print("goal: portable against sse2_popcnt not measured here: this processor has no SSE2 build")
EOF
echo

# Standard input through a pipe that cat keeps full, beside the same text
# read from the file and cat alone into the pipe: the program writes out
# what it has converted only before a read that would wait, so a fast pipe
# keeps its large writes and costs about what the file costs.
results=$(time_commands \
  file "$halvetor -gb $work/gb.txt -big $out" \
  pipe "/bin/sh -c 'cat $work/gb.txt | $halvetor -gb - -big $out'" \
  cat "/bin/sh -c 'cat $work/gb.txt | cat >$out'")
python3 - "$(stat -c %s "$work/gb.txt")" "$results" <<'EOF'
import sys
size = int(sys.argv[1])
t = dict((line.split()[0], float(line.split()[1])) for line in sys.argv[2].splitlines())
print(f"-gb -big from a file {1000 * t['file']:.1f} ms ({size / t['file'] / 1e6:.0f} MB/s), "
      f"through a pipe {1000 * t['pipe']:.1f} ms ({size / t['pipe'] / 1e6:.0f} MB/s, "
      f"{t['pipe'] / t['file']:.2f} of the file's time); cat through the same pipe "
      f"{1000 * t['cat']:.1f} ms")
EOF
echo

# Peak resident memory: 1 MiB from a file, 1 GiB through a pipe (the text
# repeated), converted from GB 2312 to Big5.
head -c 1048576 "$work/gb.txt" >"$work/one_mib.txt"
/usr/bin/time -f %M -o "$work/rss1" "$halvetor" -gb "$work/one_mib.txt" -big /dev/null </dev/null
repeats=$(( (1024 + mib - 1) / mib ))
{ for _ in $(seq "$repeats"); do cat "$work/gb.txt"; done; } | head -c 1073741824 |
  /usr/bin/time -f %M -o "$work/rss2" "$halvetor" -gb - -big /dev/null
/usr/bin/time -f %M -o "$work/rss3" iconv -c -f GB2312 -t BIG5 "$work/gb.txt" >/dev/null </dev/null
rss1=$(tail -1 "$work/rss1"); rss2=$(tail -1 "$work/rss2"); rss3=$(tail -1 "$work/rss3")
memory_ok=met
# "The same" allows the few pages in which a file and a pipe differ.
[ "$rss1" -le 4096 ] && [ "$rss2" -le 4096 ] && [ $((rss2 - rss1)) -le 256 ] || memory_ok=MISSED
echo "peak resident memory: ${rss1} KiB for 1 MiB, ${rss2} KiB for 1 GiB (goal: at most 4096 KiB, no growth: $memory_ok); iconv: ${rss3} KiB for ${mib} MiB"
[ $memory_ok = met ] || failed=1

# Start-up: a 1 KB file, both writing to standard output (/dev/null).
head -c 1000 "$work/gb.txt" >"$work/small.txt"
hyperfine -N -w 50 -r 1000 --export-json "$work/start.json" --style none \
  -n halvetor "$halvetor -gb $work/small.txt -big -" \
  -n cat "cat $work/small.txt" </dev/null >/dev/null 2>&1
python3 - "$work/start.json" <<'EOF' || failed=1
import json, sys
t = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ok = t["halvetor"] <= 1.5 * t["cat"]
print(f"start-up on 1 KB: halvetor {1e3 * t['halvetor']:.2f} ms, cat {1e3 * t['cat']:.2f} ms, "
      f"ratio {t['halvetor'] / t['cat']:.2f} (goal: at most 1.5: {'met' if ok else 'MISSED'})")
sys.exit(0 if ok else 1)
EOF
# Words on beside the tables alone, in every direction that has a word file,
# each pair timed together with the yardstick (iconv from GB 2312 to Big5).
# Goals: GB 2312 to Big5 with words in at most twice the time of the tables
# alone and in less than iconv's time.
if ls "$work"/bin/*.wrd >/dev/null 2>&1; then
  echo "words: $(cat "$work"/bin/*.wrd | grep -cv -e '^#' -e '^$') words in the six word files"
  printf '%-10s %9s %9s %8s %9s %9s %s\n' direction "off ms" "on ms" "on/off" "iconv ms" "on/iconv" goals
  word_directions=("-gb -big gb" "-gb -ibm gb" "-gb -jis gb" "-big -gb big" "-big -jis big"
                   "-jis -gb jis" "-jis -big jis" "-ibm -gb ibm")
  for d in "${word_directions[@]}"; do
    read -r from to coding <<<"$d"
    in="$work/$coding.txt"
    results=$(time_commands off "$halvetor $from $in $to $out" \
      on "env HALVWORDS=on $halvetor $from $in $to $out" yardstick "$yardstick")
    python3 bench/word_rows.py synthetic "$from $to" "$results" || failed=1
  done
  echo "goals: GB 2312 to Big5 with words at most 2.00 of the tables alone, and under iconv's time"

  # Peak memory with words on: 1 MiB and the whole corpus, from a file.
  HALVWORDS=on /usr/bin/time -f %M -o "$work/rss_w1" "$halvetor" -gb "$work/one_mib.txt" -big /dev/null </dev/null
  HALVWORDS=on /usr/bin/time -f %M -o "$work/rss_w2" "$halvetor" -gb "$work/gb.txt" -big /dev/null </dev/null
  w1=$(tail -1 "$work/rss_w1"); w2=$(tail -1 "$work/rss_w2")
  words_memory=met
  [ "$w1" -le 8192 ] && [ "$w2" -le 8192 ] && [ $((w2 - w1)) -le 256 ] || words_memory=MISSED
  echo "peak resident memory with words: ${w1} KiB for 1 MiB, ${w2} KiB for ${mib} MiB (goal: at most 8192 KiB, the same for both: $words_memory)"
  [ $words_memory = met ] || failed=1

  # Start-up with words on against off, on the same 1 KB, both through env.
  hyperfine -N -w 50 -r 1000 --export-json "$work/start_words.json" --style none \
    -n off "env $halvetor -gb $work/small.txt -big -" \
    -n on "env HALVWORDS=on $halvetor -gb $work/small.txt -big -" </dev/null >/dev/null 2>&1
  python3 - "$work/start_words.json" <<'EOF' || failed=1
import json, sys
t = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
extra = t["on"] - t["off"]
ok = extra <= 0.002
print(f"start-up on 1 KB: words off {1e3 * t['off']:.2f} ms, words on {1e3 * t['on']:.2f} ms, "
      f"{1e3 * extra:.2f} ms more (goal: at most 2 ms more: {'met' if ok else 'MISSED'})")
sys.exit(0 if ok else 1)
EOF

  # The same on running text that people wrote, where words occur as they
  # do in books (the synthetic text above holds few of them): file to file
  # and in memory through the library, words on against off, each at most
  # 2 and 3 times; peak memory; and two word files' worst cases, a long run
  # of a beginning that 231 words share and a file whose words all begin
  # alike, whose time per character is bounded by the longest word.
  python3 bench/make_real_corpus.py "$size" "$work/real_gb.txt"
  "$halvetor" -gb "$work/real_gb.txt" -big "$work/real_big.txt" </dev/null
  echo "real text: $(stat -c %s "$work/real_gb.txt") bytes of the zh_CN manual pages and fortunes, repeated"
  printf '%-10s %9s %9s %8s %10s %10s %10s %s\n' direction "off ms" "on ms" "on/off" "lib off" "lib on" \
    "lib on/off" goals
  for d in "-gb -big real_gb" "-big -gb real_big"; do
    read -r from to coding <<<"$d"
    in="$work/$coding.txt"
    results=$(time_commands off "$halvetor $from $in $to $out" \
      on "env HALVWORDS=on $halvetor $from $in $to $out")
    "$halvetor" "$from" "$in" "$to" "$out" </dev/null
    # The library's 256 KiB pieces with the words off and on.
    read -r _ _ _ lib_off _ lib_on _ <<<"$("$library_bench" "$work/bin" "$from" "$to" "$in" "$runs" "$out")"
    python3 bench/word_rows.py real "$from $to" "$results" "$lib_off" "$lib_on" || failed=1
  done
  echo "goals on real text: words at most 2.00 of the tables file to file, at most 3.00 in memory"
  HALVWORDS=on /usr/bin/time -f %M -o "$work/rss_real" "$halvetor" -gb "$work/real_gb.txt" -big /dev/null </dev/null
  real_rss=$(tail -1 "$work/rss_real")
  real_memory=met
  [ "$real_rss" -le 8192 ] || { real_memory=MISSED; failed=1; }
  echo "peak resident memory with words on real text: ${real_rss} KiB (goal: at most 8192 KiB: $real_memory)"
  # 骨干 begins 231 words of the GB 2312 file; and a file with 6,768 words
  # 骨干XY appended, X and Y never in the text.
  mkdir -p "$work/bone_bin"
  cp "$work/bin/halvetor" "$work/bin/halvetgb.cod" "$work/bone_bin/"
  python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
bone = "骨干".encode("gb2312")
open(f"{work}/bone16.txt", "wb").write(bone * (16 << 20 >> 2))
open(f"{work}/bone1.txt", "wb").write(bone * (1 << 20 >> 2))
extra = []
for x in range(0xB0, 0xF8):
    for y in range(0xA1, 0xFF):
        extra.append(bone + bytes([x, y, 0xA1, 0xA1]) + b"\t" + "骨幹".encode("big5")
                     + bytes([0xA4, 0x40, 0xA4, 0x40]) + b"\n")
words = open(f"{work}/bin/halvetgb.wrd", "rb").read()
open(f"{work}/bone_bin/halvetgb.wrd", "wb").write(words + b"".join(extra[:6768]))
EOF
  results=$(time_commands on16 "env HALVWORDS=on $halvetor -gb $work/bone16.txt -big $out" \
    off16 "$halvetor -gb $work/bone16.txt -big $out" \
    file1 "env HALVWORDS=on $work/bone_bin/halvetor -gb $work/bone1.txt -big $out")
  python3 - "$results" <<'EOF'
import sys
t = dict((line.split()[0], 1000 * float(line.split()[1])) for line in sys.argv[1].splitlines())
print(f"16 MiB of 骨干: words off {t['off16']:.1f} ms, on {t['on16']:.1f} ms; "
      f"1 MiB of 骨干 with 6,768 words 骨干XY appended: {t['file1']:.1f} ms")
EOF
else
  echo "words: data/ holds no word files; the rows with HALVWORDS on are not timed"
fi

# The web page: its modules built for wasm32, timed in node and in
# headless Chromium (puppeteer-core, as tests/browser/ pins it) on the GB
# 2312 text, beside the program; and their sizes gzipped.
echo
if ! cmake -S . -B build-bench-web --toolchain cmake/toolchains/wasm32.cmake >/dev/null 2>&1 ||
   ! cmake --build build-bench-web -j "$(nproc 2>/dev/null || echo 2)" >/dev/null 2>&1; then
  echo "web page: not built (needs clang, lld, wasi-libc, libc++-dev-wasm32, libclang-rt-dev-wasm32)"
elif ! command -v node >/dev/null || ! command -v chromium >/dev/null; then
  echo "web page: not timed (needs node, npm and chromium)"
else
  [ -d tests/browser/node_modules/puppeteer-core ] ||
    (cd tests/browser && npm ci --no-audit --no-fund >/dev/null)
  node bench/web_speed.mjs "$work/gb.txt" build-bench-web "$halvetor" "$runs"
fi
exit $failed
