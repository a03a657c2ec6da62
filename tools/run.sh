#!/usr/bin/env bash
# Sets up the machine, builds the game and runs it with the given arguments.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/setup.sh"
"$ROOT/tools/build.sh" default
GAME="$ROOT/build/default/Game/Tessery"
if [ -x "$GAME" ]; then
  cd "$ROOT/build/default/Game"
  exec "$GAME" "$@"
fi
# Until the program itself is in the tree, running what exists means running its checks.
echo "run: the game program is not built yet; running the engine's checks instead"
cd "$ROOT"
exec ctest --preset default -j "$(nproc)"
