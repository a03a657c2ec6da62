#!/usr/bin/env bash
# Installs everything a preset's build needs on Debian 12 (run as root) and fetches the sources of Lua
# and ENet, which our CMake builds:
# tools/setup.sh [default|sanitize|i386|i386-sanitize]. The native presets take the machine's own
# packages; the i386 ones the 32-bit packages (multiarch) and, where the kernel cannot run 32-bit
# programs, the emulator. Idempotent: when all is in place it only checks and returns.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/.deps"
PRESET="${1:-default}"

case "$PRESET" in
  i386|i386-*) ARCH_SUFFIX=":i386"; I386=1 ;;
  # Named with the architecture: a bare name would also match the i386 package where both exist.
  *) ARCH_SUFFIX=":$(dpkg --print-architecture)"; I386=0 ;;
esac

# The libraries the program links, for the preset's architecture.
LIBRARIES=(
  libsdl2-dev
  libbox2d-dev
  libogg-dev libtheora-dev libvorbis-dev
  zlib1g-dev libjpeg62-turbo-dev
  libopenal-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev
)
# gdb: the program-run tests take a hung run's threads' stacks with it. git: the build names the
# commit it was built from.
PACKAGES=(g++ cmake ninja-build pkg-config ccache dpkg-dev file fonts-dejavu-core gdb git patch xz-utils)
[ "$I386" -eq 1 ] && PACKAGES+=(g++-multilib)
for p in "${LIBRARIES[@]}"; do PACKAGES+=("$p$ARCH_SUFFIX"); done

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

if [ "$I386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  as_root dpkg --add-architecture i386
  need_update=1
fi

# Lua comes as Debian's source package, so deb-src must be enabled. The source entries copy the
# machine's own Debian entries (their URIs, suites and keys): a local mirror or snapshot stays in use.
SRC_BASE=/etc/apt/sources.list.d/tessery-deb-src
CODENAME="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"

# shellcheck source=tools/apt_sources.sh
. "$ROOT/tools/apt_sources.sh"

# This release's deb entries, retyped as deb-src (our own files left out).
debian_source_stanzas() {
  apt_deb_stanzas "$CODENAME" "$SRC_BASE.sources" | sed 's/^Types: deb$/Types: deb-src/'
}
debian_source_lines() {
  apt_deb_lines "$CODENAME" "$SRC_BASE.list" | sed 's/^deb\([[:space:]]\)/deb-src\1/'
}

deb_src_enabled_elsewhere() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in "$SRC_BASE".*) continue ;; esac
    if grep -Eqs '^(deb-src[[:space:]]|Types:.*deb-src)' "$f"; then return 0; fi
  done
  return 1
}

# Writes a file only when its text changed; answers whether it did.
replace_if_changed() {
  local target="$1" text="$2"
  if [ -z "$text" ]; then
    [ -f "$target" ] || return 1
    as_root rm -f "$target"
    return 0
  fi
  if [ -f "$target" ] && [ "$(cat "$target")" = "$text" ]; then return 1; fi
  printf '%s\n' "$text" | as_root tee "$target" >/dev/null
}

if ! deb_src_enabled_elsewhere; then
  stanzas="$(debian_source_stanzas)"
  lines="$(debian_source_lines)"
  if [ -z "$stanzas" ] && [ -z "$lines" ]; then
    echo "setup: no Debian '$CODENAME' package source is configured to copy for deb-src" >&2
    exit 1
  fi
  changed=0
  replace_if_changed "$SRC_BASE.sources" "$stanzas" && changed=1
  replace_if_changed "$SRC_BASE.list" "$lines" && changed=1
  if [ "$changed" -eq 1 ]; then
    echo "setup: enabling deb-src from this machine's package sources"
    need_update=1
  fi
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
  if ! (cd "$DEPS/fetch" && quietly apt-get source lua5.1); then
    echo "setup: fetching Lua's source failed: 'apt-get source lua5.1' (its output above)" >&2
    echo "setup: to do: run 'apt-get update' and check that this machine's deb-src entries name a Debian '$CODENAME' mirror it can reach" >&2
    exit 1
  fi
  src="$(find "$DEPS/fetch" -maxdepth 1 -type d -name 'lua5.1-*' | head -n1)"
  if [ -z "$src" ] || [ ! -f "$src/src/lua.h" ]; then
    echo "setup: the lua5.1 source package has no src/lua.h" >&2
    exit 1
  fi
  mv "$src" "$DEPS/lua5.1"
  rm -rf "$DEPS/fetch"
fi

# ENet is built by our CMake too, with our patch (cmake/ENet.cmake): the source of Debian's enet
# package, one pinned release, checked against its hash. It is fetched from the pool of the mirror the
# machine's deb-src entries name, and from nowhere else: a machine may reach only its own mirror.
ENET_ORIG=enet_1.3.18+ds.orig.tar.xz
ENET_SHA256=f1ba5f8aaf253cb19b9545031450bf74122f151435998259ca978808e9e4fec3

# Says what failed in fetching ENet, the end of the failed command's output and what to do; ends.
enet_fetch_failed() {
  local what="$1" todo="$2" output="${3:-}"
  echo "setup: fetching ENet's source failed: $what" >&2
  if [ -n "$output" ] && [ -s "$output" ]; then
    tail -n 20 "$output" | sed 's/^/  | /' >&2
  fi
  echo "setup: to do: $todo" >&2
  exit 1
}

if [ "$(cat "$DEPS/enet/.orig" 2>/dev/null)" != "$ENET_ORIG" ]; then
  echo "setup: fetching ENet's source ($ENET_ORIG)"
  rm -rf "$DEPS/enet" "$DEPS/fetch"
  mkdir -p "$DEPS/fetch"
  out="$DEPS/fetch/output.txt"
  if ! (cd "$DEPS/fetch" && apt-get source --print-uris enet) >"$out" 2>&1; then
    if deb_src_enabled_elsewhere || [ -f "$SRC_BASE.sources" ] || [ -f "$SRC_BASE.list" ]; then
      enet_fetch_failed "'apt-get source --print-uris enet' could not name the enet source package" \
        "run 'apt-get update' and check that this machine's deb-src entries name a Debian '$CODENAME' mirror it can reach" "$out"
    fi
    enet_fetch_failed "no deb-src entry is enabled, so apt cannot name Debian's source packages" \
      "enable deb-src for this machine's Debian mirror (a 'deb-src' line, or 'Types: deb deb-src'), run 'apt-get update', then run this again" "$out"
  fi
  # The pool folder the enet .dsc lies in, on the machine's own mirror.
  pool="$(sed -n "s|^'\(.*\)/[^/]*\.dsc'.*|\1|p" "$out" | head -n1)"
  if [ -z "$pool" ]; then
    enet_fetch_failed "'apt-get source --print-uris enet' named no .dsc file, so the mirror's pool is unknown" \
      "check that this machine's deb-src entries name a Debian mirror and run 'apt-get update'" "$out"
  fi
  if ! /usr/lib/apt/apt-helper download-file "$pool/${ENET_ORIG//+/%2b}" "$DEPS/fetch/$ENET_ORIG" "SHA256:$ENET_SHA256" >"$out" 2>&1; then
    enet_fetch_failed "$pool/$ENET_ORIG could not be downloaded, or its SHA-256 is not $ENET_SHA256" \
      "check that this machine reaches its mirror and that the mirror's pool holds $ENET_ORIG (Debian's own pool does: the release after '$CODENAME' ships it)" "$out"
  fi
  if ! tar -xJf "$DEPS/fetch/$ENET_ORIG" -C "$DEPS/fetch" >"$out" 2>&1; then
    enet_fetch_failed "$ENET_ORIG does not unpack" "run this again: it fetches the file anew" "$out"
  fi
  src="$(find "$DEPS/fetch" -maxdepth 1 -type d -name 'enet-*' | head -n1)"
  if [ -z "$src" ] || [ ! -f "$src/include/enet/enet.h" ]; then
    enet_fetch_failed "$ENET_ORIG holds no enet-*/include/enet/enet.h" "run this again: it fetches the file anew"
  fi
  mv "$src" "$DEPS/enet"
  echo "$ENET_ORIG" >"$DEPS/enet/.orig"
  rm -rf "$DEPS/fetch"
fi

# 32-bit programs: where this kernel cannot run them (Exec format error), qemu runs them for it.
register_i386_emulator() {
  local binfmt=/proc/sys/fs/binfmt_misc
  if ! dpkg-query -W -f='${db:Status-Abbrev}' qemu-user-static 2>/dev/null | grep -q '^ii'; then
    quietly as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends qemu-user-static
  fi
  if [ ! -f "$binfmt/register" ]; then
    as_root mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  if [ -f "$binfmt/qemu-i386" ]; then
    echo 1 | as_root tee "$binfmt/qemu-i386" >/dev/null
  else
    # ELF, 32-bit, little-endian, executable or shared object (PIE), machine 3 (i386).
    printf '%s' ':qemu-i386:M::\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' |
      as_root tee "$binfmt/register" >/dev/null
  fi
}

if [ "$I386" -eq 1 ]; then
  case "$("$ROOT/tools/i386_mode.sh")" in
    native|emulated) ;;
    *)
      echo "setup: this kernel cannot run 32-bit programs; registering qemu-i386 to run them (slower)"
      register_i386_emulator
      if [ "$("$ROOT/tools/i386_mode.sh")" != emulated ]; then
        echo "setup: 32-bit programs still do not run here, even under qemu-i386" >&2
        exit 1
      fi
      ;;
  esac
fi

echo "setup: ready"
