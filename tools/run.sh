#!/usr/bin/env bash
# Sets up the machine, builds the game and runs it with the given arguments.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/setup.sh"
"$ROOT/tools/build.sh" default
cd "$ROOT/build/default/Game"
exec "$ROOT/build/default/Game/Tessery" "$@"
