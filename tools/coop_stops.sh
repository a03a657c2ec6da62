#!/usr/bin/env bash
# Stops a co-op partner for several lengths of time (default 6, 8, 12 and 20 s) at the link's own
# time-out and checks that both games play on each time: the resume tests of the co-op run tests,
# once per length and moment (CI runs one length). Not part of CI. TESSERY_PRESET picks the build
# (default "default"); TESSERY_COOP_STOPS lists the lengths in seconds; TESSERY_COOP_STOP_DURING
# lists the moments: "play" (in the middle of play) and "load" (as the first level loads), by
# default both.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${TESSERY_PRESET:-default}"
TESSERY_WERROR="${TESSERY_WERROR:-1}" "$ROOT/tools/build.sh" "$PRESET" >/dev/null
BUILD="$ROOT/build/$PRESET"
failed=0
for during in ${TESSERY_COOP_STOP_DURING:-play load}; do
  case "$during" in
    play) filter='*Stopped_For_Seconds*Taken_Back*' ;;
    load) filter='*While_A_Level_Loads*Taken_Back*' ;;
    *) echo "unknown moment '$during' (play or load)" >&2; exit 2 ;;
  esac
  for seconds in ${TESSERY_COOP_STOPS:-6 8 12 20}; do
    if TESSERY_COOP_STOP_SECONDS="$seconds" GTEST_FILTER="$filter" \
         ctest --test-dir "$BUILD" -R '^Game_Coop_Lockstep_Run_Tests(_[0-9]+_of_[0-9]+)?$' --output-on-failure >/tmp/coop_stops.$$.log 2>&1; then
      echo "stopped ${seconds} s during ${during}: played on"
    else
      echo "stopped ${seconds} s during ${during}: FAILED (log: /tmp/coop_stops.${during}.${seconds}.log)"
      mv /tmp/coop_stops.$$.log "/tmp/coop_stops.${during}.${seconds}.log"
      failed=1
    fi
  done
done
rm -f /tmp/coop_stops.$$.log
exit "$failed"
