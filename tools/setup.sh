#!/usr/bin/env bash
# Installs everything the build needs on Debian 12 (run as root) and fetches Lua's source.
# Idempotent: when all is in place it only checks and returns.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/.deps"

PACKAGES=(
  g++-multilib cmake ninja-build pkg-config ccache dpkg-dev file
  libsdl2-dev:i386
  libbox2d-dev:i386
  libogg-dev:i386 libtheora-dev:i386 libvorbis-dev:i386
  zlib1g-dev:i386 libjpeg62-turbo-dev:i386
  libopenal-dev:i386 libenet-dev:i386
  libgl-dev:i386 libegl-dev:i386 libgl1-mesa-dri:i386 libegl-mesa0:i386
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Runs a command with its output kept aside; shows the output only when it fails.
quietly() {
  local log
  log="$(mktemp)"
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

missing_packages() {
  local p status
  for p in "${PACKAGES[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)"
    case "$status" in ii*) ;; *) echo "$p" ;; esac
  done
}

need_update=0

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  as_root dpkg --add-architecture i386
  need_update=1
fi

# Lua comes as Debian's source package, so deb-src must be enabled.
SRC_LIST=/etc/apt/sources.list.d/tessery-deb-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  echo "setup: enabling deb-src"
  as_root tee "$SRC_LIST" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

mapfile -t MISSING < <(missing_packages)
[ "${#MISSING[@]}" -gt 0 ] && need_update=1
# apt-get source needs the source lists.
if [ ! -f "$DEPS/lua5.1/src/lua.h" ] && ! ls /var/lib/apt/lists/*_Sources* >/dev/null 2>&1; then
  need_update=1
fi

if [ "$need_update" -eq 1 ]; then
  echo "setup: apt-get update"
  quietly as_root env DEBIAN_FRONTEND=noninteractive apt-get update
fi

if [ "${#MISSING[@]}" -gt 0 ]; then
  echo "setup: installing ${MISSING[*]}"
  quietly as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${MISSING[@]}"
fi

# Lua 5.1 is built by our CMake from Debian's source; its code never enters git.
if [ ! -f "$DEPS/lua5.1/src/lua.h" ]; then
  echo "setup: fetching the lua5.1 source package"
  rm -rf "$DEPS/lua5.1" "$DEPS/fetch"
  mkdir -p "$DEPS/fetch"
  (cd "$DEPS/fetch" && quietly apt-get source lua5.1)
  src="$(find "$DEPS/fetch" -maxdepth 1 -type d -name 'lua5.1-*' | head -n1)"
  if [ -z "$src" ] || [ ! -f "$src/src/lua.h" ]; then
    echo "setup: the lua5.1 source package has no src/lua.h" >&2
    exit 1
  fi
  mv "$src" "$DEPS/lua5.1"
  rm -rf "$DEPS/fetch"
fi

echo "setup: ready"
