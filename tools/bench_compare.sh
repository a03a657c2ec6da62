#!/usr/bin/env bash
# Two builds of the game side by side on the same cores: tools/bench_compare.sh <build A> <build B>
# [program arguments...]. Each build folder is a built preset's (say build/default of main's
# worktree and of the change's). The runs alternate, A then B, then B then A, for
# TESSERY_BENCH_ROUNDS rounds (4 unless set), pinned to TESSERY_BENCH_CORES (0,1 unless set); each
# round prints both step means, their peak memory and the ratio B/A, and the end prints the mean of
# the rounds. Without arguments the program runs the stress room at 320 x 240, 600 steps
# (TESSERY_BENCHMARK_STEPS changes the count). Nothing is built here: build both first.
set -euo pipefail
if [ "$#" -lt 2 ]; then
  echo "usage: tools/bench_compare.sh <build folder A> <build folder B> [program arguments...]" >&2
  exit 2
fi
A="$(cd "$1" && pwd)"
B="$(cd "$2" && pwd)"
shift 2
[ "$#" -gt 0 ] || set -- -w:320 -h:240 -startup_level:levels.bench_stress
ROUNDS="${TESSERY_BENCH_ROUNDS:-4}"
CORES="${TESSERY_BENCH_CORES:-0,1}"
for build in "$A" "$B"; do
  if [ ! -x "$build/Game/Tessery" ] || [ ! -f "$build/Game/stream.dat" ]; then
    echo "bench_compare: $build holds no built game (Game/Tessery and Game/stream.dat)" >&2
    exit 1
  fi
done

SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT

# One run of a build: prints "<step mean ms> <peak RSS MB> <boot ms>".
run_one() {
  local build="$1" run="$SCRATCH/run" line rss
  shift
  rm -rf "$run"
  mkdir -p "$run"
  (
    # A scratch preference folder: the run leaves the player's settings and log alone.
    export XDG_DATA_HOME="$run/home" TESSERY_ONLINE_DIR="$run/online" TESSERY_BENCHMARK=1
    export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
    cd "$build/Game"
    # The game pauses without the input focus, which a headless window never has.
    taskset -c "$CORES" /usr/bin/time -f '%M' -o "$run/rss" \
      ./Tessery -windowed -nocontrolfocus -startup_level: "$@" >"$run/console.txt" 2>&1
  ) || {
    echo "bench_compare: the program of $build failed; its output:" >&2
    tail -n 30 "$run/console.txt" >&2
    exit 1
  }
  line="$(grep -a -o 'Benchmark: boot .*' "$run/home/Quillometra/Umbrane/log.txt" || true)"
  if [ -z "$line" ]; then
    echo "bench_compare: no figures in the log of $build's run (the level was not reached)" >&2
    exit 1
  fi
  rss="$(tail -n 1 "$run/rss")"
  awk -v line="$line" -v rss="$rss" 'BEGIN {
    match(line, /step mean [0-9.]+/); mean = substr(line, RSTART + 10, RLENGTH - 10)
    match(line, /boot [0-9.]+/); boot = substr(line, RSTART + 5, RLENGTH - 5)
    printf "%s %.1f %s\n", mean, rss / 1024, boot }'
}

echo "bench_compare: A = $A"
echo "bench_compare: B = $B"
echo "bench_compare: $ROUNDS rounds on cores $CORES, arguments: $*"
sum_a=0
sum_b=0
for round in $(seq 1 "$ROUNDS"); do
  # Alternate which goes first: a machine getting busier or quieter weighs on both alike.
  if [ $((round % 2)) -eq 1 ]; then
    read -r mean_a rss_a boot_a < <(run_one "$A" "$@")
    read -r mean_b rss_b boot_b < <(run_one "$B" "$@")
  else
    read -r mean_b rss_b boot_b < <(run_one "$B" "$@")
    read -r mean_a rss_a boot_a < <(run_one "$A" "$@")
  fi
  awk -v r="$round" -v a="$mean_a" -v b="$mean_b" -v ra="$rss_a" -v rb="$rss_b" -v ba="$boot_a" -v bb="$boot_b" \
    'BEGIN { printf "round %d: step mean A %.3f ms, B %.3f ms, B/A %.2f; peak RSS A %.0f MB, B %.0f MB; boot A %.0f ms, B %.0f ms\n",
             r, a, b, b / a, ra, rb, ba, bb }'
  sum_a="$(awk -v s="$sum_a" -v x="$mean_a" 'BEGIN { print s + x }')"
  sum_b="$(awk -v s="$sum_b" -v x="$mean_b" 'BEGIN { print s + x }')"
done
awk -v a="$sum_a" -v b="$sum_b" -v n="$ROUNDS" \
  'BEGIN { printf "mean of %d rounds: A %.3f ms, B %.3f ms, B/A %.2f\n", n, a / n, b / n, b / a }'
