#!/usr/bin/env bash
# Runs a media generator once per machine rather than once per build tree: the generators that
# encode the clips and synthesise the sounds read nothing but their own program, so their outputs
# are kept in a cache folder keyed by the program's bytes, and every later build (another clone,
# another preset with the same program) copies them instead of encoding again.
# tools/media_cache.sh <generator program> <output file>... -- <command>...
# TESSERY_MEDIA_CACHE names the cache folder (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tessery/media);
# TESSERY_MEDIA_CACHE=off runs the command every time.
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "media_cache: usage: media_cache.sh <generator> <output>... -- <command>..." >&2
  exit 2
fi
GENERATOR="$1"
shift
OUTPUTS=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  OUTPUTS+=("$1")
  shift
done
if [ $# -lt 2 ] || [ ${#OUTPUTS[@]} -eq 0 ]; then
  echo "media_cache: no outputs or no command (missing '--'?)" >&2
  exit 2
fi
shift

CACHE="${TESSERY_MEDIA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessery/media}"
if [ "$CACHE" = off ]; then
  exec "$@"
fi

# The key: the program and the names it writes (two generators never share an entry).
KEY="$({ sha256sum < "$GENERATOR"; for out in "${OUTPUTS[@]}"; do basename "$out"; done; } | sha256sum | cut -c1-32)"
ENTRY="$CACHE/$KEY"

if [ -f "$ENTRY/complete" ]; then
  for i in "${!OUTPUTS[@]}"; do
    mkdir -p "$(dirname "${OUTPUTS[$i]}")"
    cp "$ENTRY/$i" "${OUTPUTS[$i]}.part"
    mv -f "${OUTPUTS[$i]}.part" "${OUTPUTS[$i]}"
  done
  touch "$ENTRY/complete"
  echo "media_cache: $(basename "$GENERATOR")'s outputs copied from $ENTRY"
  exit 0
fi

"$@"

# Store a finished set only: a folder filled beside the entry and renamed into place, so that a
# build stopped halfway or another build storing the same entry never leaves half a set behind.
# A cache that cannot be written costs only the next build's time.
if mkdir -p "$CACHE" 2>/dev/null; then
  FILLING="$(mktemp -d "$CACHE/.filling.XXXXXX" 2>/dev/null)" || exit 0
  for i in "${!OUTPUTS[@]}"; do
    cp "${OUTPUTS[$i]}" "$FILLING/$i" || { rm -rf "$FILLING"; exit 0; }
  done
  touch "$FILLING/complete"
  mv -T "$FILLING" "$ENTRY" 2>/dev/null || rm -rf "$FILLING"
  # Entries of programs not built for a month go (each generator change makes a new one).
  find "$CACHE" -mindepth 2 -maxdepth 2 -name complete -mtime +30 -printf '%h\0' 2>/dev/null |
    xargs -0 -r rm -rf || true
fi
