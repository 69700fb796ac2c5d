# The machinery of tests/run_all.sh, sourced by it: packages, layers and the
# closing block. tests/run_all.sh says what is run; this file says how.
#
# A layer is a name, a line on what it checks, about how long it takes and a
# command (usually a function of tests/run_all.sh). The command runs in a
# subshell under `set -e` with its output in $HALVETOR_LOG_DIR/<name>.log;
# only a failing layer's last lines are shown. A layer that takes more than
# four times as long as it says, and two minutes (HALVETOR_LAYER_GRACE
# seconds), is stopped as hung and fails (its process group is ended:
# whatever it started goes with it). Inside a layer:
#   skip "reason"   ends it as skipped (exit status 77 means the same)
#   note "text"     puts a short remark beside its result in the closing block
#   passed NAME     succeeds when the layer NAME passed (for layers that need
#                   the tree an earlier one built)
#
# Packages are given as "debian-package=what-shows-it", where what shows it is
# a command on PATH or an absolute path (a glob is allowed).
#
# The layers of another machine (a target: arm64 Linux, Windows, ...) stand
# between `begin_target NAME "what"` and `end_target`; the closing block
# shows them under the target's line with their time in all.
#
# Each layer is announced as [n/N], N the layers of the whole run as far as
# it is known: plan_layers counts them first by running the command that
# runs them with nothing run or installed (a layer that has not run yet
# counts as passed, a package as there); where a target's layers turn out
# otherwise (its packages missing, its build failed), N is counted again.
# A layer still running after HALVETOR_LAYER_TICK seconds (60) says so
# every as many seconds, with the last line of its log.

HALVETOR_LOG_DIR=${HALVETOR_LOG_DIR:-build/test-logs}
HALVETOR_LAYER_GRACE=${HALVETOR_LAYER_GRACE:-120}
HALVETOR_LAYER_TICK=${HALVETOR_LAYER_TICK:-60}
mkdir -p "$HALVETOR_LOG_DIR"

layer_names=()
layer_results=()
layer_notes=()
layer_targets=()
current_target=""
declare -A target_lines=()
layer_count=0
layer_total=""
planning=no
apt_updated=no
apt_tried=""

# package_present "package=check": is the package's command or file there?
package_present() {
  local check=${1#*=}
  if [[ $check == /* ]]; then
    compgen -G "$check" >/dev/null
  else
    command -v "$check" >/dev/null
  fi
}

# missing_packages "package=check"...: the names of those not present.
missing_packages() {
  local entry
  for entry in "$@"; do
    package_present "$entry" || printf '%s ' "${entry%%=*}"
  done
}

# try_install package...: installs with apt-get where this run may (root,
# apt-get present); the output goes to the install log. Fails when it may not.
# A run being planned installs nothing and takes every package as had.
try_install() {
  [ "$planning" = no ] || return 0
  [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null || return 1
  local log=$HALVETOR_LOG_DIR/install.log package
  # A package that apt-get could not install once is not tried again.
  for package in "$@"; do
    [[ " $apt_tried " == *" $package "* ]] && return 1
  done
  apt_tried+=" $*"
  echo "installing with apt-get: $* (log in $log)"
  if [ "$apt_updated" = no ]; then
    apt-get update -qq </dev/null >>"$log" 2>&1 || true
    apt_updated=yes
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" </dev/null >>"$log" 2>&1
}

# require_packages "package=check"...: installs what is missing where it may;
# what is still missing stops the run with the one line that installs it
# (its first line says who needs them: needing_packages, where it is set).
require_packages() {
  local missing
  [ "$planning" = no ] || return 0
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  # shellcheck disable=SC2086
  try_install $missing || true
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "${needing_packages:-run_all: the tests need} packages that are missing and could not be installed here."
  echo "Install them, then run the tests again:"
  echo "  sudo apt-get install ${missing% }"
  exit 1
}

# optional_packages "package=check ..." installs what is missing where this
# run may. It succeeds when all are there; else it fails with
# optional_reason saying why they are not.
optional_packages() {
  local missing
  [ "$planning" = no ] || return 0
  # shellcheck disable=SC2086
  missing=$(missing_packages $1)
  if [ -n "$missing" ]; then
    # shellcheck disable=SC2086
    try_install $missing || true
    # shellcheck disable=SC2086
    missing=$(missing_packages $1)
  fi
  if [ -z "$missing" ]; then
    return 0
  elif [ "$(id -u)" != 0 ]; then
    optional_reason="needs ${missing% }, not installed (install it as root)"
  elif ! command -v apt-get >/dev/null; then
    optional_reason="needs ${missing% }, not installed, and there is no apt-get"
  else
    optional_reason="needs ${missing% }, which apt-get could not install"
  fi
  return 1
}

# ctest_counts JUNIT_FILE: "total failed skipped" of the tests in a file
# that ctest --output-junit wrote. A test counts as skipped only where it
# skipped itself (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION); one that did
# not run for another reason (its program missing, say) counts as failed,
# as ctest counts it.
ctest_counts() {
  python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as tree

total = passed = skipped = 0
for case in tree.parse(sys.argv[1]).getroot().iter("testcase"):
    total += 1
    reason = case.find("skipped")
    if case.get("status") == "run":
        passed += 1
    elif reason is not None and reason.get("message", "").startswith("SKIP_"):
        skipped += 1
print(total, total - passed - skipped, skipped)
EOF
}

# target_chosen NAME: whether the target NAME is to be built and tested.
# HALVETOR_TARGETS unset or "all" chooses every target; otherwise it names
# the chosen ones, separated by commas or blanks, and "native" alone keeps
# the run to this machine's own layers, which always run. A target left out
# installs nothing.
target_chosen() {
  local chosen=${HALVETOR_TARGETS:-all}
  [ "$chosen" = all ] || [[ " ${chosen//,/ } " == *" $1 "* ]]
}

# begin_target NAME "what": the layers up to end_target are the target's.
begin_target() {
  current_target=$1
  target_lines[$1]="$1: $2"
  target_start=$SECONDS
  echo "== $1: $2"
}

# end_target: the target's time in all goes on its line.
end_target() {
  local took=$((SECONDS - target_start))
  target_lines[$current_target]+=", $((took / 60)) min $((took % 60)) s"
  current_target=""
}

skip() {
  echo "$*" >"$layer_skip_file"
  exit 77
}

note() {
  echo "$*" >"$layer_note_file"
}

# passed NAME: the layer NAME ran before this one and passed. While the run
# is planned, a layer that has not run yet counts as passed.
passed() {
  local i
  for i in "${!layer_names[@]}"; do
    [ "${layer_names[$i]}" = "$1" ] || continue
    [ "${layer_results[$i]}" = passed ]
    return
  done
  [ "$planning" = yes ]
}

# count_layers command...: how many layers the command would announce, as
# far as can be told before they run (see above); it runs nothing itself.
count_layers() {
  (
    planning=yes
    layer_count=0
    "$@" >/dev/null 2>&1 </dev/null
    echo "$layer_count"
  )
}

# plan_layers command...: N of the announcements, the layers the command
# runs.
plan_layers() {
  layer_total=$(count_layers "$@")
}

# The announcement's number: [n/N], or [n] where the run was not planned.
layer_number() {
  echo "[$layer_count${layer_total:+/$layer_total}]"
}

record() {  # name result note
  layer_names+=("$1")
  layer_results+=("$2")
  layer_notes+=("$3")
  layer_targets+=("$current_target")
}

# seconds_of "N s" | "N min": the duration in seconds.
seconds_of() {
  local number=${1%% *}
  case $1 in
    *" min") echo $((number * 60)) ;;
    *" s") echo "$number" ;;
    *) echo "layers.sh: a duration is \"N s\" or \"N min\", not \"$1\"" >&2; return 1 ;;
  esac
}

# run_with_limit SECONDS FLAG_FILE command...: runs the command in a process
# group of its own; when it is still running after SECONDS, the group is
# ended (TERM, then KILL ten seconds on) and FLAG_FILE written. The
# command's status.
run_with_limit() {
  local limit=$1 flag=$2 pid watchdog status
  shift 2
  set -m
  "$@" &
  pid=$!
  (sleep "$limit" && echo "$limit" >"$flag" && kill -TERM -- "-$pid" && sleep 10 &&
    kill -KILL -- "-$pid") </dev/null >/dev/null 2>&1 &
  watchdog=$!
  set +m
  wait "$pid"
  status=$?
  kill -TERM -- "-$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
  return "$status"
}

# still_running LOG: every HALVETOR_LAYER_TICK seconds, a line that the
# layer goes on, with its time so far and the last line of its log.
still_running() {
  local started=$SECONDS last
  while sleep "$HALVETOR_LAYER_TICK"; do
    last=$(tail -n 1 "$1" 2>/dev/null) || last=""
    last=${last//$'\r'/}
    last=${last#"${last%%[![:space:]]*}"}
    [ "${#last}" -le 100 ] || last="${last:0:97}..."
    echo "    ... still running after $((SECONDS - started)) s${last:+: $last}"
  done
}

# layer NAME "what it checks" "duration" command...: announces and runs it.
layer() {
  local name=$1 what=$2 duration=$3
  shift 3
  layer_count=$((layer_count + 1))
  [ "$planning" = no ] || return 0
  echo "$(layer_number) $name: $what (about $duration)"
  local log=$HALVETOR_LOG_DIR/$name.log limit
  layer_note_file=$HALVETOR_LOG_DIR/$name.note
  layer_skip_file=$HALVETOR_LOG_DIR/$name.skip
  local hung_file=$HALVETOR_LOG_DIR/$name.hung
  rm -f "$layer_note_file" "$layer_skip_file" "$hung_file"
  limit=$(($(seconds_of "$duration") * 4 + HALVETOR_LAYER_GRACE))
  local start=$SECONDS status ticker
  # In a process group of its own, so that its sleep ends with it.
  set -m
  still_running "$log" </dev/null &
  ticker=$!
  set +m
  run_with_limit "$limit" "$hung_file" run_layer_command "$@" </dev/null >"$log" 2>&1
  status=$?
  kill -TERM -- "-$ticker" 2>/dev/null
  wait "$ticker" 2>/dev/null
  local took=$((SECONDS - start)) remark=""
  [ -s "$layer_note_file" ] && remark=$(<"$layer_note_file")
  if [ -s "$hung_file" ]; then
    echo "    FAILED: stopped after $limit s, as hung; the last lines of $log:"
    tail -n 40 "$log" | sed 's/^/    | /'
    record "$name" failed "stopped after $limit s, as hung, log in $log"
  elif [ "$status" = 0 ]; then
    echo "    passed in ${took} s${remark:+: $remark}"
    record "$name" passed "${took} s${remark:+, $remark}"
  elif [ "$status" = 77 ]; then
    if [ -s "$layer_skip_file" ]; then
      remark=$(<"$layer_skip_file")
    else
      remark=$(tail -n 1 "$log")
    fi
    echo "    skipped: $remark"
    record "$name" skipped "$remark"
  else
    echo "    FAILED (status $status) in ${took} s; the last lines of $log:"
    tail -n 40 "$log" | sed 's/^/    | /'
    record "$name" failed "${took} s, status $status, log in $log${remark:+, $remark}"
  fi
}

# A layer's command, in a subshell under set -e.
run_layer_command() {
  (set -e; "$@")
}

# skipped_layer NAME "what it checks" "reason": a layer that cannot run here.
skipped_layer() {
  layer_count=$((layer_count + 1))
  [ "$planning" = no ] || return 0
  echo "$(layer_number) $1${2:+: $2}"
  echo "    skipped: $3"
  record "$1" skipped "$3"
}

# closing_block: every layer's result, then the verdict as the last line.
# Returns non-zero when any layer failed.
closing_block() {
  local i passed_n=0 failed_n=0 skipped_n=0 width=14 target="" indent
  [ "$planning" = no ] || return 0
  # One column for the results: a target's layers stand two further in.
  for i in "${!layer_names[@]}"; do
    indent=${layer_targets[$i]:+  }
    if [ $((${#indent} + ${#layer_names[$i]})) -gt $width ]; then
      width=$((${#indent} + ${#layer_names[$i]}))
    fi
  done
  echo
  echo "Results (logs in $HALVETOR_LOG_DIR/):"
  for i in "${!layer_names[@]}"; do
    if [ "${layer_targets[$i]}" != "$target" ]; then
      target=${layer_targets[$i]}
      [ -n "$target" ] && echo "  ${target_lines[$target]}"
    fi
    indent=${target:+  }
    printf '  %s%-*s %-8s %s\n' "$indent" $((width - ${#indent})) "${layer_names[$i]}" \
      "${layer_results[$i]}" "${layer_notes[$i]}"
    case ${layer_results[$i]} in
      passed) passed_n=$((passed_n + 1)) ;;
      failed) failed_n=$((failed_n + 1)) ;;
      skipped) skipped_n=$((skipped_n + 1)) ;;
    esac
  done
  echo "layers: $passed_n passed, $failed_n failed, $skipped_n skipped"
  [ "$failed_n" = 0 ]
}
