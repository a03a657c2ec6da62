#!/usr/bin/env bash
# Soaks online co-op: two copies of the program meet through the online menus, play one game of
# TESSERY_COOP_STEPS gameplay steps (default 100,000, about half an hour) in lock-step over a
# loopback link that loses 10% of the unreliable packets and holds back and reorders others, and
# compare their step hashes every 60 steps; at the end the client is killed and the host must leave
# on the network error screen. Prints the steps run and the hash checks passed. Not part of CI.
# TESSERY_PRESET picks the build (default "default"). A failing run's whole output (both programs'
# consoles among it) is kept in TESSERY_COOP_SOAK_LOG (default /tmp/coop_soak.<time>.log) and the
# lines around its first mismatch and its test failures are printed.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${TESSERY_PRESET:-default}"
export TESSERY_COOP_STEPS="${TESSERY_COOP_STEPS:-100000}"

# Built as every build of the tree is (warnings as errors), so that the soak neither reconfigures the
# tree with other flags nor misses the compiler cache; TESSERY_WERROR=0 builds without.
TESSERY_WERROR="${TESSERY_WERROR:-1}" "$ROOT/tools/build.sh" "$PRESET" >/dev/null
BUILD="$ROOT/build/$PRESET"
# The test's command (the program, its data and environment) and folder come from CTest, but the
# test runs outside it: CTest's time-out of every test (ten minutes) would cut a long soak short; the
# test keeps a guard of its own in proportion to the steps.
LOG="$(mktemp)"
COMMAND="$(mktemp)"
KEPT="${TESSERY_COOP_SOAK_LOG:-/tmp/coop_soak.$(date +%Y%m%d-%H%M%S).log}"
trap 'rm -f "$LOG" "$COMMAND"' EXIT
# The binary runs its cases in shards (tests of their own); the soak is its first case alone, which a
# filter of that one case puts in the first shard.
export GTEST_FILTER='Coop_Lockstep_Run_Test.Two_Programs_Keep_Equal_Hashes*'
ctest --test-dir "$BUILD" -R '^Game_Coop_Lockstep_Run_Tests(_1_of_[0-9]+)?$' --show-only=json-v1 | python3 -c '
import json, sys
test = json.load(sys.stdin)["tests"][0]
folder = [p["value"] for p in test.get("properties", []) if p["name"] == "WORKING_DIRECTORY"]
sys.stdout.write("\0".join([folder[0] if folder else "."] + test["command"]) + "\0")
' >"$COMMAND"
mapfile -d '' -t RUN <"$COMMAND"
status=0
(cd "${RUN[0]}" && "${RUN[@]:1}") >"$LOG" 2>&1 || status=$?
line="$(grep -o 'Co-op steps run: [0-9]*, hash checks passed: [0-9]*' "$LOG" | tail -n 1 || true)"
if [ -n "$line" ]; then
  echo "$line"
else
  echo "Co-op steps run: none (the pair did not get through the game)"
fi
if [ "$status" -ne 0 ]; then
  cp "$LOG" "$KEPT"
  # The first mismatch tells where the two games parted; the test's failures say what else broke.
  # The consoles repeat inside the failure messages, so only the first hits are shown.
  first="$(grep -n -m 1 'Step_Hash: mismatch' "$LOG" | cut -d: -f1 || true)"
  if [ -n "$first" ]; then
    echo "--- around the first mismatch (line $first):"
    sed -n "$((first > 40 ? first - 40 : 1)),$((first + 10))p" "$LOG"
  fi
  echo "--- the test's failures:"
  grep -n -A 2 -E '(Failure|FAILED|error:)' "$LOG" | grep -v -E '^[0-9]+-(Step_Hash: step|\[)' | head -n 40 || true
  echo "coop_soak: FAILED (whole log: $KEPT)"
  exit 1
fi
echo "coop_soak: passed"
