#!/usr/bin/env bash
# Sets up the machine, builds the game and runs it with the given arguments. TESSERY_PRESET=i386
# builds and runs the 32-bit program instead of the native one.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${TESSERY_PRESET:-default}"
"$ROOT/tools/setup.sh" "$PRESET"
"$ROOT/tools/build.sh" "$PRESET"
cd "$ROOT/build/$PRESET/Game"
exec "$ROOT/build/$PRESET/Game/Tessery" "$@"
