#!/usr/bin/env bash
# Prints how this machine runs 32-bit x86 programs: "native", "emulated" (the kernel hands them to
# qemu through binfmt_misc) or "none". Needs gcc with -m32 (tools/setup.sh installs it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PROBE_DIR="$ROOT/.deps/probe"

# A registered handler wins over the kernel's own loader, so it decides even where native would work.
emulator_registered() {
  local entry
  for entry in /proc/sys/fs/binfmt_misc/*; do
    [ -f "$entry" ] || continue
    case "$(basename "$entry")" in register|status) continue ;; esac
    if grep -qx enabled "$entry" 2>/dev/null &&
       grep -q '^interpreter .*qemu-i386' "$entry" 2>/dev/null; then
      return 0
    fi
  done
  return 1
}

probe_runs() {
  mkdir -p "$PROBE_DIR"
  if [ ! -x "$PROBE_DIR/i386-probe" ]; then
    printf 'int main(void) { return sizeof(void*) == 4 ? 0 : 1; }\n' >"$PROBE_DIR/i386-probe.c"
    gcc -m32 -o "$PROBE_DIR/i386-probe" "$PROBE_DIR/i386-probe.c" >/dev/null 2>&1 || return 2
  fi
  "$PROBE_DIR/i386-probe" >/dev/null 2>&1
}

if emulator_registered; then
  echo emulated
elif probe_runs; then
  echo native
else
  echo none
fi
