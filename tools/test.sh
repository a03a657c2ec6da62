#!/usr/bin/env bash
# Sets up the machine, builds a preset and runs its tests: tools/test.sh [default|sanitize] [ctest args...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${1:-default}"
shift || true
"$ROOT/tools/setup.sh"
"$ROOT/tools/build.sh" "$PRESET"
cd "$ROOT"
ctest --preset "$PRESET" -j "$(nproc)" "$@"
