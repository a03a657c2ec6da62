#!/usr/bin/env bash
# Configures and builds one preset (default unless named):
# tools/build.sh [default|sanitize|i386|i386-sanitize]
# TESSERY_EMULATE=1 runs every test program of an i386 preset under qemu-i386 even where i386 runs
# natively. TESSERY_WERROR=1 makes every compiler warning an error (as CI builds).
# TESSERY_TEST_LABELS='unit;gl;program' (say) builds another set of tests than the preset's.
# TESSERY_MEDIA_FROM=<build folder of this tree> copies the generated data (sounds, clips, fonts, figures,
# pictures) from that build rather than making it again (CI's sanitized and i386 builds take the
# native build's).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${1:-default}"
cd "$ROOT"
EMULATOR=""
EMULATED=OFF
case "$PRESET" in
  i386|i386-*)
    if [ "${TESSERY_EMULATE:-0}" = 1 ]; then
      EMULATOR="$(command -v qemu-i386-static || true)"
      if [ -z "$EMULATOR" ]; then
        echo "build: TESSERY_EMULATE=1 needs qemu-i386-static (apt-get install qemu-user-static)" >&2
        exit 1
      fi
    fi
    [ "$("$ROOT/tools/i386_mode.sh")" = emulated ] && EMULATED=ON
    ;;
esac
# One compiler cache serves every clone of the tree on the machine: ccache hashes the paths inside
# the tree relative to its root (cmake/Tessery.cmake maps the debug information's paths alike), so a
# fresh clone elsewhere compiles from what the developer's own builds left.
export CCACHE_BASEDIR="$ROOT"
# Nor is the build folder part of an object's key: a test source compiles alike in every native
# preset (cmake/Tessery.cmake), so the sanitized build takes the native build's test objects.
export CCACHE_NOHASHDIR=1
WERROR=OFF
[ "${TESSERY_WERROR:-0}" = 1 ] && WERROR=ON
# TESSERY_TEST_LABELS, when set, replaces the preset's set of tests (CMakePresets.json) for this build.
SET_OF_TESTS=()
[ -n "${TESSERY_TEST_LABELS+set}" ] && SET_OF_TESTS=("-DTESSERY_TEST_LABELS=$TESSERY_TEST_LABELS")
MEDIA_FROM="${TESSERY_MEDIA_FROM:-}"
if [ -n "$MEDIA_FROM" ]; then
  MEDIA_FROM="$(cd "$MEDIA_FROM" && pwd)"
fi
cmake --preset "$PRESET" -DTESSERY_EMULATOR="$EMULATOR" -DTESSERY_I386_EMULATED="$EMULATED" \
  -DTESSERY_WERROR="$WERROR" -DTESSERY_MEDIA_FROM="$MEDIA_FROM" "${SET_OF_TESTS[@]}" >/dev/null
cmake --build --preset "$PRESET"
