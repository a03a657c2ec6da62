#!/usr/bin/env bash
# Proves the README on a new machine: makes a new Debian 12 root (debootstrap, variant minbase, from
# the mirror this machine's apt sources name), puts a clone of this tree's HEAD in it, and inside it,
# as a new user would, runs the README's two commands: ./tools/test.sh (the default preset) and the
# game headless until its title screen shows. Prints each step's time and the tests' count.
#   tools/fresh_root.sh WORK_FOLDER
# Run as root on a Debian machine (debootstrap is installed here when it is missing). The root is
# made in WORK_FOLDER/root and removed after a run that passed; a failed run keeps it, with the game's
# output in WORK_FOLDER/run.log. Its mounts are undone whatever happens. Slow: a whole build and
# every test, with nothing cached. docs/building.md says when to run it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SUITE=bookworm
# How long the game may take to show its title (set-up and build are done by then) and then run on.
TITLE_WAIT=600
RUN_ON=5

if [ "$#" -ne 1 ] || [ -z "$1" ]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_root: run as root (debootstrap, chroot and mounts need it)" >&2
  exit 2
fi
mkdir -p "$1"
WORK="$(cd "$1" && pwd)"
NEW_ROOT="$WORK/root"
RUN_LOG="$WORK/run.log"

say() { echo "fresh_root: $*"; }
fail() { echo "fresh_root: FAILED: $*" >&2; exit 1; }

# What is mounted under the new root, deepest first.
mounts_under_root() {
  awk -v root="$NEW_ROOT" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

RUN_GROUP=""
undo() {
  local status=$? point
  if [ -n "$RUN_GROUP" ] && kill -0 -- "-$RUN_GROUP" 2>/dev/null; then
    kill -KILL -- "-$RUN_GROUP" 2>/dev/null || true
  fi
  while IFS= read -r point; do
    umount "$point" 2>/dev/null || umount -l "$point" || echo "fresh_root: could not unmount $point" >&2
  done < <(mounts_under_root)
  if [ -n "$(mounts_under_root)" ]; then
    echo "fresh_root: mounts are left under $NEW_ROOT: unmount them before removing it" >&2
  elif [ "$status" -eq 0 ]; then
    rm -rf --one-file-system "$NEW_ROOT"
  elif [ -d "$NEW_ROOT" ]; then
    echo "fresh_root: the root is kept for a look: $NEW_ROOT (remove it with rm -rf --one-file-system)" >&2
  fi
  exit "$status"
}
trap undo EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

STEP_STARTED=0
step() { STEP_STARTED=$(date +%s); say "$*"; }
step_done() { say "$1: $(($(date +%s) - STEP_STARTED)) s"; }

# A root left by an earlier run goes first; never while anything is mounted in it.
if [ -e "$NEW_ROOT" ]; then
  [ -z "$(mounts_under_root)" ] || fail "$NEW_ROOT still has mounts (an earlier run's?): unmount them first"
  rm -rf --one-file-system "$NEW_ROOT"
fi

# The Debian 12 entries of this machine's own package sources ("deb" only): the mirror debootstrap
# fetches from, and the new root's own sources, as the installer would have written them.
# shellcheck source=tools/apt_sources.sh
. "$ROOT/tools/apt_sources.sh"
debian_stanzas() { apt_deb_stanzas "$SUITE"; }
debian_lines() { apt_deb_lines "$SUITE"; }
# The mirror: the URI of the first entry for the release itself (not its -updates or -security).
release_mirror() {
  debian_stanzas | awk -v suite="$SUITE" '
    /^[ \t]*$/ { if (uri != "" && release) { print uri; exit } uri = ""; release = 0; next }
    tolower($1) == "uris:" { uri = $2 }
    tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) release = 1 }
    END { if (uri != "" && release) print uri }' | head -n1
  debian_lines | awk -v suite="$SUITE" '{
      uri = ""
      for (i = 2; i <= NF; i++) {
        if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; continue }
        if (uri == "") { uri = $i; continue }
        if ($i == suite) print uri
        break
      }
    }' | head -n1
}
STANZAS="$(debian_stanzas)"
LINES="$(debian_lines)"
MIRROR="$(release_mirror | head -n1)"
[ -n "$MIRROR" ] ||
  fail "this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/) name no Debian '$SUITE' mirror to make the root from"
say "mirror: $MIRROR (from this machine's apt sources)"

if ! command -v debootstrap >/dev/null 2>&1; then
  step "installing debootstrap on this machine"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap ||
    fail "apt-get could not install debootstrap (try apt-get update first)"
  step_done "installing debootstrap"
fi

STARTED=$(date +%s)
step "making a Debian 12 root (minbase) in $NEW_ROOT"
debootstrap --variant=minbase "$SUITE" "$NEW_ROOT" "$MIRROR" >"$WORK/debootstrap.log" 2>&1 || {
  tail -n 30 "$WORK/debootstrap.log" >&2
  fail "debootstrap failed (its whole output: $WORK/debootstrap.log)"
}
# The root reads the same package sources as this machine, as a new machine's installer writes them.
rm -f "$NEW_ROOT/etc/apt/sources.list"
[ -n "$STANZAS" ] && printf '%s\n' "$STANZAS" >"$NEW_ROOT/etc/apt/sources.list.d/debian.sources"
[ -n "$LINES" ] && printf '%s\n' "$LINES" >"$NEW_ROOT/etc/apt/sources.list"
cp -L /etc/resolv.conf "$NEW_ROOT/etc/resolv.conf"
step_done "the root"

# A clone of what HEAD holds: files changed or added but not committed stay out.
step "cloning HEAD ($(git -C "$ROOT" rev-parse --short HEAD)) into the root"
CLONE="$NEW_ROOT/root/tessery"
git clone -q --no-checkout "$ROOT" "$CLONE"
git -C "$CLONE" -c advice.detachedHead=false checkout -q --detach "$(git -C "$ROOT" rev-parse HEAD)"
step_done "the clone"

mount -t proc proc "$NEW_ROOT/proc"
mount -t sysfs sysfs "$NEW_ROOT/sys"
# The binds are private: what is mounted on them (the root's own /dev/shm) and their unmounting stay
# in the root, never reaching this machine's /dev where mounts propagate.
mount --bind /dev "$NEW_ROOT/dev"
mount --make-private "$NEW_ROOT/dev"
mount --bind /dev/pts "$NEW_ROOT/dev/pts"
mount --make-private "$NEW_ROOT/dev/pts"
mount -t tmpfs -o mode=1777 shm "$NEW_ROOT/dev/shm"

# A login shell of the new machine's root user, with nothing of this machine's environment.
in_root() {
  chroot "$NEW_ROOT" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -l -c "$1"
}

step "./tools/test.sh in the root"
status=0
in_root 'cd /root/tessery && ./tools/test.sh' 2>&1 | tee "$WORK/test.log" || status=$?
step_done "./tools/test.sh"
summary="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$WORK/test.log" | tail -n1 || true)"
say "tests: ${summary:-no CTest summary}"
say "$(grep -E '^test: default: set-up' "$WORK/test.log" | tail -n1 || echo 'test.sh printed no times')"
[ "$status" -eq 0 ] || fail "./tools/test.sh ended with status $status"

# The run command, headless: it sets up and builds (nothing left to do) and starts the game, whose
# log shows its title screen. Every step execs the next (run.sh execs the game), so the process
# started here ends as the game itself: SIGTERM reaches the game alone and ends it as Ctrl+C would
# (a background job ignores SIGINT), and its exit status is the game's.
step "SDL_VIDEODRIVER=offscreen ./tools/run.sh -nocontrolfocus in the root"
GAME_LOG="$NEW_ROOT/root/.local/share/Quillometra/Umbrane/log.txt"
TITLE_LINE="Enter Screen_Title"
rm -f "$GAME_LOG"
setsid chroot "$NEW_ROOT" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -l -c \
  'cd /root/tessery && SDL_VIDEODRIVER=offscreen exec ./tools/run.sh -nocontrolfocus' >"$RUN_LOG" 2>&1 &
RUN_GROUP=$!
title=""
for _ in $(seq 1 "$TITLE_WAIT"); do
  title="$(grep -m1 -F "$TITLE_LINE" "$GAME_LOG" 2>/dev/null || true)"
  [ -n "$title" ] && break
  kill -0 "$RUN_GROUP" 2>/dev/null || break
  sleep 1
done
if [ -z "$title" ]; then
  tail -n 20 "$RUN_LOG" >&2
  [ -f "$GAME_LOG" ] && tail -n 20 "$GAME_LOG" >&2
  fail "the game showed no title screen (no '$TITLE_LINE' in $GAME_LOG; its output: $RUN_LOG)"
fi
say "title reached: log.txt line \"$title\" (milliseconds since the start: the title's line)"
sleep "$RUN_ON"
kill -0 "$RUN_GROUP" 2>/dev/null || fail "the game ended by itself after its title (its output: $RUN_LOG)"
kill -TERM "$RUN_GROUP"
for _ in $(seq 1 60); do
  kill -0 "$RUN_GROUP" 2>/dev/null || break
  sleep 1
done
kill -0 "$RUN_GROUP" 2>/dev/null && fail "the game did not end within 60 s of being asked to quit (its output: $RUN_LOG)"
run_status=0
wait "$RUN_GROUP" || run_status=$?
RUN_GROUP=""
step_done "the run command"
[ "$run_status" -eq 0 ] || fail "the game ended with status $run_status when asked to quit (its output: $RUN_LOG)"

say "passed: the README's commands on a new Debian 12 root, $(($(date +%s) - STARTED)) s in all"
