#!/usr/bin/env bash
# Sets up the machine, builds the game and runs its benchmark: boot to the first frame drawn in the
# start level, then the mean and longest of the level's next 600 steps, in milliseconds. The native
# program runs first, then the 32-bit one in the same run, marked "under qemu" where i386 programs
# run only under the emulator (TESSERY_BENCH_PRESETS="default" runs the native one alone). Each
# program ends by itself. Arguments go to the program; without any the window is 320 x 240, as in
# the tests' runs (under a software renderer the window's size weighs on every frame). E.g.
# tools/bench.sh -w:1280 -h:720 -startup_level:levels.quarry_steps. The stress room
# (-startup_level:levels.bench_stress) fills the entity, bullet and collision tables; every line also
# gives the mean and longest frame times and what was alive when the last step was done.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESETS="${TESSERY_BENCH_PRESETS:-default i386}"
[ "$#" -gt 0 ] || set -- -w:320 -h:240

SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT

bench_one() {
  local preset="$1" label mark=""
  shift
  "$ROOT/tools/setup.sh" "$preset"
  "$ROOT/tools/build.sh" "$preset"
  case "$preset" in
    i386|i386-*) label="i386" ;;
    *) label="native $(uname -m)" ;;
  esac
  local run="$SCRATCH/$preset"
  mkdir -p "$run"
  (
    # A scratch preference folder: the run leaves the player's settings and log alone.
    export XDG_DATA_HOME="$run/home" TESSERY_ONLINE_DIR="$run/online" TESSERY_BENCHMARK=1
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
      export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
    fi
    case "$preset" in
      i386|i386-*)
        if [ "$("$ROOT/tools/i386_mode.sh")" = emulated ]; then
          # Mesa's JIT renderer is not safe under qemu: its renderer without one.
          export GALLIUM_DRIVER="${GALLIUM_DRIVER:-softpipe}"
        fi
        ;;
    esac
    cd "$ROOT/build/$preset/Game"
    # The game pauses while its window lacks the input focus, which a headless window never has: the
    # run takes its input regardless, so that what is measured is the game playing.
    "$ROOT/build/$preset/Game/Tessery" -windowed -nocontrolfocus -startup_level: "$@" >"$run/console.txt" 2>&1
  ) || {
    echo "bench: the $label program failed; its output:" >&2
    cat "$run/console.txt" >&2
    exit 1
  }
  case "$preset" in
    i386|i386-*) [ "$("$ROOT/tools/i386_mode.sh")" = emulated ] && mark=", under qemu" ;;
  esac
  local line
  line="$(grep -a -o 'Benchmark: boot .*' "$run/home/Quillometra/Umbrane/log.txt" || true)"
  if [ -z "$line" ]; then
    echo "bench: no figures in the $label program's log (the level was not reached)" >&2
    exit 1
  fi
  echo "${line/Benchmark:/Benchmark ($label$mark):}"
}

for preset in $PRESETS; do
  bench_one "$preset" "$@"
done
