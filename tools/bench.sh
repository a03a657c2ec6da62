#!/usr/bin/env bash
# Sets up the machine, builds the game and runs its benchmark: boot to the first frame drawn in the
# start level, then the mean and longest of the level's next 600 steps, in milliseconds (marked
# "under qemu" where i386 programs run only under the emulator). The program ends by itself.
# Arguments go to the program; without any the window is 320 x 240, as in the tests' runs (under a
# software renderer the window's size weighs on every frame). E.g. tools/bench.sh -w:1280 -h:720
# -startup_level:levels.quarry_steps.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/setup.sh"
"$ROOT/tools/build.sh" default
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
# A scratch preference folder: the run leaves the player's settings and log alone.
export XDG_DATA_HOME="$SCRATCH/home" TESSERY_ONLINE_DIR="$SCRATCH/online" TESSERY_BENCHMARK=1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
fi
MARK=""
if [ "$("$ROOT/tools/i386_mode.sh")" = emulated ]; then
  MARK=" (under qemu)"
  # Mesa's JIT renderer is not safe under qemu: its renderer without one.
  export GALLIUM_DRIVER="${GALLIUM_DRIVER:-softpipe}"
fi
cd "$ROOT/build/default/Game"
[ "$#" -gt 0 ] || set -- -w:320 -h:240
"$ROOT/build/default/Game/Tessery" -windowed "$@" >"$SCRATCH/console.txt" 2>&1 || {
  echo "bench: the program failed; its output:" >&2
  cat "$SCRATCH/console.txt" >&2
  exit 1
}
LINE="$(grep -a -o 'Benchmark: .*' "$XDG_DATA_HOME/Quillometra/Umbrane/log.txt" || true)"
if [ -z "$LINE" ]; then
  echo "bench: no figures in the log (the level was not reached)" >&2
  exit 1
fi
echo "${LINE/Benchmark:/Benchmark$MARK:}"
