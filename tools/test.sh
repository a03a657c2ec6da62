#!/usr/bin/env bash
# Sets up the machine, builds a preset and runs its tests:
# tools/test.sh [default|sanitize|i386|i386-sanitize] [ctest args...]
# default and sanitize build the native program; i386 and i386-sanitize the 32-bit one (under
# qemu-i386 where the kernel cannot run it; TESSERY_EMULATE=1 forces the emulator).
# TESSERY_WERROR=1 builds with warnings as errors.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${1:-default}"
shift || true
started=$(date +%s)
"$ROOT/tools/setup.sh" "$PRESET"
if [ "$PRESET" = i386-sanitize ] &&
   { [ "${TESSERY_EMULATE:-0}" = 1 ] || [ "$("$ROOT/tools/i386_mode.sh")" = emulated ]; }; then
  echo "test: leak detection is off: i386 programs run under an emulator here"
fi
set_up=$(date +%s)
"$ROOT/tools/build.sh" "$PRESET"
built=$(date +%s)
cd "$ROOT"
status=0
ctest --preset "$PRESET" -j "$(nproc)" "$@" || status=$?
tested=$(date +%s)
# What the run cost, step by step (tools/ci_time.sh collects these lines).
echo "test: $PRESET: set-up $((set_up - started)) s, build $((built - set_up)) s, tests $((tested - built)) s on $(nproc) cores"
exit "$status"
