#!/usr/bin/env bash
# Soaks online co-op: two copies of the program meet through the online menus, play one game of
# TESSERY_COOP_STEPS gameplay steps (default 100,000, about half an hour) in lock-step over a
# loopback link that loses 10% of the unreliable packets and holds back and reorders others, and
# compare their step hashes every 60 steps; at the end the client is killed and the host must leave
# on the network error screen. Prints the steps run and the hash checks passed. Not part of CI.
# TESSERY_PRESET picks the build (default "default").
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${TESSERY_PRESET:-default}"
export TESSERY_COOP_STEPS="${TESSERY_COOP_STEPS:-100000}"

"$ROOT/tools/build.sh" "$PRESET" >/dev/null
BUILD="$ROOT/build/$PRESET"
# The test's command (the program, its data and environment) and folder come from CTest, but the
# test runs outside it: CTest's time-out of every test (ten minutes) would cut a long soak short; the
# test keeps a guard of its own in proportion to the steps.
LOG="$(mktemp)"
COMMAND="$(mktemp)"
trap 'rm -f "$LOG" "$COMMAND"' EXIT
ctest --test-dir "$BUILD" -R '^Game_Coop_Lockstep_Run_Tests$' --show-only=json-v1 | python3 -c '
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
[ "$status" -eq 0 ] || { tail -n 60 "$LOG"; echo "coop_soak: FAILED"; exit 1; }
echo "coop_soak: passed"
