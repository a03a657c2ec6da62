#!/usr/bin/env bash
# Runs the program tests (label "program", or the tests named by -L/-R) again and again at two tests
# per core, to flush out the rare crash and hang a busy machine brings, and reports each with the
# evidence the program-run fixture keeps: a hung run's threads' stacks, a crashed run's crash report,
# and the folder each kept.
#   tools/stress_tests.sh [-n ROUNDS] [-j JOBS] [-L LABEL] [-R REGEX] [-p PRESET]
# ROUNDS (default 10) runs of every selected test; JOBS defaults to twice the cores this process may
# use. Builds the preset first (warnings as errors, as every build of the tree; its output in
# build.log). Each round's CTest report goes to the log folder too (TESSERY_STRESS_LOG_DIR, default
# /tmp/stress_tests.<time>); the end prints the runs, crashes, hangs and other failures, and exits 1
# when there was any.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROUNDS=10
JOBS=$((2 * $(nproc)))
LABEL=program
REGEX=""
PRESET=default
while getopts "n:j:L:R:p:" option; do
  case "$option" in
    n) ROUNDS="$OPTARG" ;;
    j) JOBS="$OPTARG" ;;
    L) LABEL="$OPTARG" ;;
    R) REGEX="$OPTARG" ;;
    p) PRESET="$OPTARG" ;;
    *) sed -n '2,11p' "$0" >&2; exit 2 ;;
  esac
done
LOGS="${TESSERY_STRESS_LOG_DIR:-/tmp/stress_tests.$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$LOGS"

# The build's output goes to its own log: a failed build says so and shows how it ended.
if ! TESSERY_WERROR="${TESSERY_WERROR:-1}" "$ROOT/tools/build.sh" "$PRESET" >"$LOGS/build.log" 2>&1; then
  echo "stress_tests: the $PRESET build failed (its whole output: $LOGS/build.log); its end:" >&2
  tail -n 40 "$LOGS/build.log" >&2
  exit 1
fi
SELECT=(-L "$LABEL")
[ -n "$REGEX" ] && SELECT+=(-R "$REGEX")

for round in $(seq 1 "$ROUNDS"); do
  # Every failed test's whole output goes into the round's report: the stacks can be long.
  ctest --preset "$PRESET" "${SELECT[@]}" -j "$JOBS" --no-tests=error --test-output-size-failed 4000000 \
    --output-junit "$LOGS/round_$round.xml" >"$LOGS/round_$round.log" 2>&1 || true
  echo "stress_tests: round $round of $ROUNDS: $(grep -E 'tests passed, [0-9]+ tests failed' "$LOGS/round_$round.log" || echo 'no summary')"
done

# Each failure sorted by what ended it, from what the fixture says (Program_Run.h): a crash, a hang
# (no progress, the last resort, or CTest's own time-out, which leaves no stacks) or another failure.
python3 - "$LOGS" "$ROUNDS" <<'PY'
import glob, os, re, sys
import xml.etree.ElementTree as ET

logs, rounds = sys.argv[1], int(sys.argv[2])
runs = crashes = hangs = others = 0

def excerpt(text):
    """The fixture's evidence in a failed test's output: from its first failure on, at most 400 lines."""
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if "Failure" in line), 0)
    return "\n".join(lines[start:start + 400])

for path in sorted(glob.glob(os.path.join(logs, "round_*.xml")), key=lambda p: int(re.findall(r"\d+", os.path.basename(p))[0])):
    round_number = re.findall(r"\d+", os.path.basename(path))[0]
    for case in ET.parse(path).getroot().iter("testcase"):
        runs += 1
        failure = case.find("failure")
        status = case.get("status", "")
        if failure is None and status not in ("fail", "failed", "timeout"):
            continue
        output = (case.findtext("system-out") or "") + "\n" + (failure.get("message", "") if failure is not None else "")
        timed_out = "Timeout" in output or status == "timeout"
        if "crashed (exit code" in output or re.search(r"(SEGFAULT|Child aborted|Exception: )", output):
            kind = "crash"
            crashes += 1
        elif "it hung" in output or "at the last resort" in output or "went another way" in output or timed_out:
            kind = "hang"
            hangs += 1
        else:
            kind = "failure"
            others += 1
        print(f"=== round {round_number}: {case.get('name')}: {kind}" + (" (CTest's time-out: no stacks)" if timed_out else ""))
        print(excerpt(output))
        kept = sorted(set(re.findall(r"its folder is kept: (\S+)", output)))
        if kept:
            print("kept folders: " + " ".join(kept))
print(f"stress_tests: {runs} runs, {crashes} crashes, {hangs} hangs, {others} other failures (reports in {logs})")
sys.exit(1 if crashes or hangs or others else 0)
PY
