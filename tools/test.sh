#!/usr/bin/env bash
# Sets up the machine, builds a preset and runs its tests: tools/test.sh [default|sanitize] [ctest args...]
# TESSERY_EMULATE=1 runs them under qemu-i386 even where i386 runs natively; TESSERY_WERROR=1 builds
# with warnings as errors.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${1:-default}"
shift || true
"$ROOT/tools/setup.sh"
if [ "$PRESET" = sanitize ] &&
   { [ "${TESSERY_EMULATE:-0}" = 1 ] || [ "$("$ROOT/tools/i386_mode.sh")" = emulated ]; }; then
  echo "test: leak detection is off: i386 programs run under an emulator here"
fi
"$ROOT/tools/build.sh" "$PRESET"
cd "$ROOT"
ctest --preset "$PRESET" -j "$(nproc)" "$@"
