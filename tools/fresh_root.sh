#!/usr/bin/env bash
# Proves the README on a new machine: makes a new Debian 12 root (debootstrap, variant minbase, from
# the mirror this machine's apt sources name), puts a clone of this tree's HEAD in it, and inside it,
# as a new user would, runs the README's two commands: ./tools/test.sh (the default preset) and the
# game headless until its title screen shows. Prints each step's time and the tests' count.
#   tools/fresh_root.sh WORK_FOLDER
# Run as root on a Debian machine (debootstrap is installed here when it is missing). The root is
# made in WORK_FOLDER/root, stamped as made here, and removed after a run that passed; any other
# ending (a failure, Ctrl+C, TERM, HUP, QUIT) keeps it, with the game's output in WORK_FOLDER/run.log.
# Its mounts are undone whatever happens. It never touches a WORK_FOLDER/root it did not make, nor
# takes / as WORK_FOLDER. Slow: a whole build and every test, with nothing cached.
# docs/building.md says when to run it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SUITE=bookworm
# How long the game may take to show its title (set-up and build are done by then) and then run on.
TITLE_WAIT=600
RUN_ON=5
# The file that marks a root as made by this script: no other root is ever removed.
STAMP_NAME=.tessery-fresh-root
STAMP_TEXT="made by tools/fresh_root.sh"

if [ "$#" -ne 1 ] || [ -z "$1" ]; then
  sed -n '2,12p' "$0" >&2
  exit 2
fi

# For the script's own tests (tools/tests/fresh_root_test.py): FRESH_ROOT_STAND_INS names a folder of
# stand-ins for debootstrap, chroot, mount, umount and git, with the mount table they keep
# ("mounts"), so that a run needs no root, no network and mounts nothing.
STAND_INS="${FRESH_ROOT_STAND_INS:-}"
if [ -n "$STAND_INS" ]; then
  DEBOOTSTRAP="$STAND_INS/debootstrap" CHROOT="$STAND_INS/chroot" MOUNT="$STAND_INS/mount"
  UMOUNT="$STAND_INS/umount" GIT="$STAND_INS/git" MOUNT_TABLE="$STAND_INS/mounts"
else
  DEBOOTSTRAP=debootstrap CHROOT=chroot MOUNT=mount UMOUNT=umount GIT=git MOUNT_TABLE=/proc/self/mounts
  if [ "$(id -u)" -ne 0 ]; then
    echo "fresh_root: run as root (debootstrap, chroot and mounts need it)" >&2
    exit 2
  fi
fi

say() { echo "fresh_root: $*"; }
fail() { echo "fresh_root: FAILED: $*" >&2; exit 1; }
refuse() { echo "fresh_root: refused: $*" >&2; exit 2; }

mkdir -p -- "$1"
# Symbolic links resolved and the path made plain: a link to /, "//" and "/tmp/.." are all /.
WORK="$(realpath -e -- "$1")"
[ "$WORK" != / ] || refuse "the work folder '$1' is / (its root would be this machine's /root)"
NEW_ROOT="$WORK/root"
RUN_LOG="$WORK/run.log"

# MOUNTS: the mount points at or under the new root, deepest first. The mount table writes a space,
# a tab, a line break and a backslash in a path as \040, \011, \012 and \134 (the backslash last, so
# that "\134040" reads as a backslash and "040").
MOUNTS=()
find_mounts() {
  local _source point _rest found=()
  MOUNTS=()
  while read -r _source point _rest; do
    point="${point//\\040/ }"
    point="${point//\\011/$'\t'}"
    point="${point//\\012/$'\n'}"
    point="${point//\\134/\\}"
    if [ "$point" = "$NEW_ROOT" ] || [[ "$point" == "$NEW_ROOT"/* ]]; then
      found+=("$point")
    fi
  done <"$MOUNT_TABLE"
  if [ "${#found[@]}" -gt 0 ]; then
    # A mount under another sorts after it: reversed, the deepest come first.
    mapfile -d '' -t MOUNTS < <(printf '%s\0' "${found[@]}" | LC_ALL=C sort -rz)
  fi
}

root_is_stamped() {
  [ -d "$NEW_ROOT" ] && [ ! -L "$NEW_ROOT" ] && [ -f "$NEW_ROOT/$STAMP_NAME" ] && [ ! -L "$NEW_ROOT/$STAMP_NAME" ] &&
    [ "$(head -n1 -- "$NEW_ROOT/$STAMP_NAME")" = "$STAMP_TEXT" ]
}

# The step running now: the leader of its own process group (run_step).
STEP_PID=""
# Set once this run has made the root: only then does the clean-up touch it.
OWN_ROOT=0

# Ends every process whose root is the new root (whatever group it put itself in). One find reads
# every process's root: a command substitution per process would take minutes on a busy machine.
stop_root_processes() {
  local seen folder found
  for _ in 1 2 3; do
    found=0
    while IFS= read -r -d '' seen && IFS= read -r -d '' folder; do
      [ "$seen" = "$NEW_ROOT" ] || [[ "$seen" == "$NEW_ROOT"/* ]] || continue
      kill -KILL "${folder#/proc/}" 2>/dev/null && found=1
    done < <(find /proc -mindepth 2 -maxdepth 2 -path '/proc/[0-9]*/root' -printf '%l\0%h\0' 2>/dev/null)
    [ "$found" -eq 1 ] || break
  done
}

undo() {
  local status=$? point
  # The clean-up runs to its end: a second Ctrl+C must not leave mounts behind.
  trap '' HUP INT QUIT TERM
  if [ -n "$STEP_PID" ]; then
    kill -KILL -- "-$STEP_PID" 2>/dev/null || true
  fi
  if [ "$OWN_ROOT" -eq 1 ]; then
    stop_root_processes
    # Stacked mounts need one pass each.
    for _ in 1 2 3; do
      find_mounts
      [ "${#MOUNTS[@]}" -gt 0 ] || break
      for point in "${MOUNTS[@]}"; do
        "$UMOUNT" -- "$point" 2>/dev/null || "$UMOUNT" -l -- "$point" ||
          echo "fresh_root: could not unmount $point" >&2
      done
    done
    find_mounts
    if [ "${#MOUNTS[@]}" -gt 0 ]; then
      echo "fresh_root: mounts are left under $NEW_ROOT: unmount them before removing it" >&2
    elif [ "$status" -eq 0 ] && root_is_stamped; then
      rm -rf --one-file-system -- "$NEW_ROOT"
    elif [ -d "$NEW_ROOT" ]; then
      echo "fresh_root: the root is kept for a look: $NEW_ROOT (remove it with rm -rf --one-file-system)" >&2
    fi
  fi
  exit "$status"
}
trap undo EXIT
# Acted on at once: every long step runs in the background while this shell waits (run_step), and
# a trap breaks a wait where it would not break a command run in the foreground.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 131' QUIT
trap 'exit 143' TERM

# run_step LOG show|quiet COMMAND...: runs COMMAND in a session of its own (so that the clean-up ends
# all of it by its group), its output in LOG and, with "show", here too; its status is COMMAND's.
# A background job starts with SIGINT and SIGQUIT ignored, and a program that finds them so keeps
# them so (SDL does, and bash's traps): COMMAND gets them back as a command run in the foreground
# has them, so that the tests that interrupt the game work in the root as anywhere.
run_step() {
  local log="$1" show="$2" status=0
  shift 2
  if [ "$show" = show ]; then
    # shellcheck disable=SC2016 # expanded by the inner shell
    setsid env --default-signal=INT,QUIT bash -o pipefail -c '"$@" 2>&1 | tee -- "$0"' "$log" "$@" </dev/null &
  else
    setsid env --default-signal=INT,QUIT "$@" </dev/null >"$log" 2>&1 &
  fi
  STEP_PID=$!
  wait "$STEP_PID" || status=$?
  STEP_PID=""
  return "$status"
}
# A sleep that a signal breaks at once.
pause() {
  sleep "$1" >/dev/null 2>&1 &
  wait "$!" || true
}

STEP_STARTED=0
step() { STEP_STARTED=$(date +%s); say "$*"; }
step_done() { say "$1: $(($(date +%s) - STEP_STARTED)) s"; }

# A root left by an earlier run goes first; never one this script did not make, nor one with mounts.
if [ -e "$NEW_ROOT" ] || [ -L "$NEW_ROOT" ]; then
  root_is_stamped ||
    refuse "$NEW_ROOT was not made by this script (it holds no $STAMP_NAME): it is left as it is; move it away or name another work folder"
  find_mounts
  [ "${#MOUNTS[@]}" -eq 0 ] || refuse "$NEW_ROOT still has mounts (an earlier run's?): unmount them first"
  say "removing the root an earlier run left in $NEW_ROOT"
  rm -rf --one-file-system -- "$NEW_ROOT"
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

if ! command -v "$DEBOOTSTRAP" >/dev/null 2>&1; then
  step "installing debootstrap on this machine"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap ||
    fail "apt-get could not install debootstrap (try apt-get update first)"
  step_done "installing debootstrap"
fi

STARTED=$(date +%s)
step "making a Debian 12 root (minbase) in $NEW_ROOT"
# Stamped before anything goes in, so that whatever happens next it is known as this script's own.
mkdir -- "$NEW_ROOT"
printf '%s\n' "$STAMP_TEXT" >"$NEW_ROOT/$STAMP_NAME"
OWN_ROOT=1
run_step "$WORK/debootstrap.log" quiet "$DEBOOTSTRAP" --variant=minbase "$SUITE" "$NEW_ROOT" "$MIRROR" || {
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
HEAD_COMMIT="$("$GIT" -C "$ROOT" rev-parse HEAD)"
step "cloning HEAD (${HEAD_COMMIT:0:12}) into the root"
CLONE="$NEW_ROOT/root/tessery"
if ! run_step "$WORK/clone.log" quiet "$GIT" clone -q --no-checkout "$ROOT" "$CLONE" ||
  ! run_step "$WORK/clone.log" quiet "$GIT" -C "$CLONE" -c advice.detachedHead=false checkout -q --detach "$HEAD_COMMIT"; then
  tail -n 30 "$WORK/clone.log" >&2
  fail "the clone failed (its output: $WORK/clone.log)"
fi
step_done "the clone"

"$MOUNT" -t proc proc "$NEW_ROOT/proc"
"$MOUNT" -t sysfs sysfs "$NEW_ROOT/sys"
# The binds are private: what is mounted on them (the root's own /dev/shm) and their unmounting stay
# in the root, never reaching this machine's /dev where mounts propagate.
"$MOUNT" --bind /dev "$NEW_ROOT/dev"
"$MOUNT" --make-private "$NEW_ROOT/dev"
"$MOUNT" --bind /dev/pts "$NEW_ROOT/dev/pts"
"$MOUNT" --make-private "$NEW_ROOT/dev/pts"
"$MOUNT" -t tmpfs -o mode=1777 shm "$NEW_ROOT/dev/shm"

# A login shell of the new machine's root user, with nothing of this machine's environment.
IN_ROOT=("$CHROOT" "$NEW_ROOT" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -l -c)

step "./tools/test.sh in the root"
status=0
run_step "$WORK/test.log" show "${IN_ROOT[@]}" 'cd /root/tessery && ./tools/test.sh' || status=$?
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
setsid "${IN_ROOT[@]}" 'cd /root/tessery && SDL_VIDEODRIVER=offscreen exec ./tools/run.sh -nocontrolfocus' \
  </dev/null >"$RUN_LOG" 2>&1 &
STEP_PID=$!
title=""
for _ in $(seq 1 "$TITLE_WAIT"); do
  title="$(grep -m1 -F "$TITLE_LINE" "$GAME_LOG" 2>/dev/null || true)"
  [ -n "$title" ] && break
  kill -0 "$STEP_PID" 2>/dev/null || break
  pause 1
done
if [ -z "$title" ]; then
  tail -n 20 "$RUN_LOG" >&2
  [ -f "$GAME_LOG" ] && tail -n 20 "$GAME_LOG" >&2
  fail "the game showed no title screen (no '$TITLE_LINE' in $GAME_LOG; its output: $RUN_LOG)"
fi
say "title reached: log.txt line \"$title\" (milliseconds since the start: the title's line)"
pause "$RUN_ON"
kill -0 "$STEP_PID" 2>/dev/null || fail "the game ended by itself after its title (its output: $RUN_LOG)"
kill -TERM "$STEP_PID"
for _ in $(seq 1 60); do
  kill -0 "$STEP_PID" 2>/dev/null || break
  pause 1
done
kill -0 "$STEP_PID" 2>/dev/null && fail "the game did not end within 60 s of being asked to quit (its output: $RUN_LOG)"
run_status=0
wait "$STEP_PID" || run_status=$?
STEP_PID=""
step_done "the run command"
[ "$run_status" -eq 0 ] || fail "the game ended with status $run_status when asked to quit (its output: $RUN_LOG)"

say "passed: the README's commands on a new Debian 12 root, $(($(date +%s) - STARTED)) s in all"
