#!/usr/bin/env bash
# Proves the README on a new machine: makes a new Debian 12 root (debootstrap, variant minbase, from
# the mirror this machine's apt sources name), puts a clone of this tree's HEAD in it, and inside it,
# as a new user would, runs the README's two commands: ./tools/test.sh (the default preset) and the
# game headless until its title screen shows. Prints each step's time and the tests' count.
#   tools/fresh_root.sh WORK_FOLDER
# Run as root on a Debian machine (debootstrap is installed here when it is missing). WORK_FOLDER must
# be root's and writable by no one else, as every folder above it or on the way to it (a sticky one
# such as /tmp aside), and no link on the way may be another user's. One run at a time in a folder.
# The root, WORK_FOLDER/root, is stamped with a token of the run before it takes that name, and is
# removed after a run that passed; any other ending (a failure, Ctrl+C, TERM, HUP, QUIT) keeps it,
# with the game's output in WORK_FOLDER/run.log. Its mounts live in a mount namespace of the run's
# own: none outlives it, even a SIGKILL. It never touches a WORK_FOLDER/root it did not make, nor
# takes / as WORK_FOLDER. Slow: a whole build and every test, with nothing cached. docs/building.md
# says when to run it.
set -euo pipefail
umask 022
unset CDPATH

SUITE=bookworm
# How long the game may take to show its title (set-up and build are done by then) and then run on.
TITLE_WAIT=600
RUN_ON=5
# The file that marks a root as made by this script: its first line, then the token of the run that
# made it. The work folder keeps the token of the last root made there (TOKEN_RECORD): only a root
# whose stamp holds that token is taken as an earlier run's, and no other root is ever removed.
STAMP_NAME=.tessery-fresh-root
STAMP_TEXT="made by tools/fresh_root.sh"
TOKEN_RECORD=fresh-root.token
# The root is made and stamped under this name and then renamed "root": a "root" is stamped from its
# first moment. What an interrupted run leaves under it (nothing, or its stamp) the next run removes.
MAKING=root.new
# Held locked (flock) by a run from its check of the work folder to its end, so that a second run
# there refuses to start instead of removing the first one's root. File descriptor 9 holds it.
LOCK_NAME=fresh-root.lock

if [ "$#" -ne 1 ] || [ -z "$1" ]; then
  sed -n '2,15p' "$0" >&2
  exit 2
fi

# For the script's own tests (tools/tests/fresh_root_test.py): FRESH_ROOT_STAND_INS names a folder of
# stand-ins for debootstrap, chroot, mount, umount, git and unshare, with the mount table they keep
# ("mounts"), so that a run needs no root, no network and mounts nothing. The work folder is then the
# running user's own, not root's.
STAND_INS="${FRESH_ROOT_STAND_INS:-}"
if [ -n "$STAND_INS" ]; then
  DEBOOTSTRAP="$STAND_INS/debootstrap" CHROOT="$STAND_INS/chroot" MOUNT="$STAND_INS/mount"
  UMOUNT="$STAND_INS/umount" GIT="$STAND_INS/git" UNSHARE="$STAND_INS/unshare" MOUNT_TABLE="$STAND_INS/mounts"
else
  DEBOOTSTRAP=debootstrap CHROOT=chroot MOUNT=mount UMOUNT=umount GIT=git UNSHARE=unshare
  MOUNT_TABLE=/proc/self/mounts
  if [ "$EUID" -ne 0 ]; then
    echo "fresh_root: run as root (debootstrap, chroot and mounts need it)" >&2
    exit 2
  fi
fi

say() { echo "fresh_root: $*"; }
fail() { echo "fresh_root: FAILED: $*" >&2; exit 1; }
refuse() { echo "fresh_root: refused: $*" >&2; exit 2; }

# The run enters the work folder once and holds it as its working folder: from then on the root and
# every file of the run are named relative to it ("root", "run.log"), so that a rename of the folder,
# or a link put where it was, cannot point the run at another folder. WORK and NEW_ROOT are its path
# now, for messages and for reading the kernel's tables, which name paths whole. It is asked of the
# kernel (getcwd): bash's own cd and pwd start from PWD, the path the folder was entered by, and would
# follow a link put there since.
WORK="" NEW_ROOT=""
locate() {
  local now
  now="$(/bin/pwd -P && echo x)" || return 0
  WORK="${now%$'\n'x}"
  NEW_ROOT="${WORK%/}/root"
  PWD="$WORK"
}

# Enters the folder a name leads to one component at a time, following links by their targets, as
# the kernel would, but refusing what another user could point elsewhere: every folder a component
# is looked up in must be root's or this user's and writable by no one else unless sticky (there no
# one else may rename or remove what is ours), and every link on the way root's or this user's (in
# a sticky folder anyone may make a link of their own under a name the run is given). A missing
# folder is made, and what stands at its name afterwards is judged, whoever put it there. A folder
# is entered by its name and then must be the one looked at: nothing may be put in its place between.
LINKS_FOLLOWED=0
enter() {
  local given="$1" rest="$2" part found kind owner mode id target here
  case "$rest" in
  /*) cd -P / ;;
  esac
  while [ -n "$rest" ]; do
    part="${rest%%/*}"
    if [ "$part" = "$rest" ]; then rest=""; else rest="${rest#*/}"; fi
    case "$part" in
    "" | .) continue ;;
    esac
    read -r owner mode <<<"$(stat -c '%u %a' -- .)"
    [ "$owner" -eq 0 ] || [ "$owner" -eq "$EUID" ] ||
      refuse "the work folder '$given' passes through $PWD, which belongs to user $owner (it must be root's or this user's)"
    (((8#$mode & 8#022) == 0 || (8#$mode & 8#1000) != 0)) ||
      refuse "the work folder '$given' passes through $PWD, which is writable by other users and not sticky (mode $mode)"
    if [ "$part" != .. ] && [ ! -e "$part" ] && [ ! -L "$part" ]; then
      mkdir -- "$part" || true
    fi
    found="$(stat -c '%u %d:%i %F' -- "./$part")" || refuse "the work folder '$given' could not be made or looked at"
    read -r owner id kind <<<"$found"
    if [ "$kind" = "symbolic link" ]; then
      [ "$owner" -eq 0 ] || [ "$owner" -eq "$EUID" ] ||
        refuse "the work folder '$given' passes through ${PWD%/}/$part, a link that belongs to user $owner (only root's and this user's links are followed)"
      LINKS_FOLLOWED=$((LINKS_FOLLOWED + 1))
      [ "$LINKS_FOLLOWED" -le 40 ] || refuse "the work folder '$given' passes through more than 40 links"
      # Command substitution would drop the target's closing line breaks.
      target="$(readlink -- "./$part" && echo x)"
      enter "$given" "${target%$'\n'x}"
      continue
    fi
    [ "$kind" = directory ] || refuse "the work folder '$given' passes through ${PWD%/}/$part, which is no folder ($kind)"
    here="${PWD%/}/$part"
    cd -P -- "./$part"
    [ "$(stat -c %d:%i -- .)" = "$id" ] ||
      refuse "the work folder '$given' passes through $here, which was changed as the run entered it (something else took its place)"
  done
}

# Refuses a work folder that another user could change under the run: it must be this user's (root's)
# and writable by no one else, and so must every folder above it, up to /, be root's or this user's
# and writable by no one else unless sticky (/tmp, /var/tmp: no one else may rename or remove what is
# ours there). The folders are those the held folder really lies in: ".", "./..", and so on.
check_work_folder() {
  local path=. owner mode here above name
  while :; do
    read -r owner mode here <<<"$(stat -c '%u %a %d:%i' -- "$path/")"
    if [ "$path" = . ]; then
      [ "$owner" -eq "$EUID" ] ||
        refuse "the work folder '$1' ($PWD) belongs to user $owner: it must be this user's own (user $EUID)"
      (((8#$mode & 8#022) == 0)) ||
        refuse "the work folder '$1' ($PWD) is writable by other users (mode $mode)"
    else
      name="$(realpath -- "$path")"
      [ "$owner" -eq 0 ] || [ "$owner" -eq "$EUID" ] ||
        refuse "the work folder '$1' lies in $name, which belongs to user $owner (it must be root's or this user's)"
      (((8#$mode & 8#022) == 0 || (8#$mode & 8#1000) != 0)) ||
        refuse "the work folder '$1' lies in $name, which is writable by other users and not sticky (mode $mode)"
    fi
    above="$(stat -c '%d:%i' -- "$path/..")"
    [ "$above" != "$here" ] || break
    path="$path/.."
  done
}

# MOUNTS: the mount points at or under the new root, deepest first, as the mount table names them
# (whole paths). The table writes a space, a tab, a line break and a backslash in a path as \040,
# \011, \012 and \134 (the backslash last, so that "\134040" reads as a backslash and "040").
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

# STAMP_TOKEN: the token in the stamp of the root here (or of the folder named); fails where there
# is no stamped folder.
STAMP_TOKEN=""
read_stamp() {
  local folder="${1:-root}" first=""
  STAMP_TOKEN=""
  [ -d "$folder" ] && [ ! -L "$folder" ] && [ -f "$folder/$STAMP_NAME" ] && [ ! -L "$folder/$STAMP_NAME" ] || return 1
  { IFS= read -r first && IFS= read -r STAMP_TOKEN; } <"$folder/$STAMP_NAME" || return 1
  [ "$first" = "$STAMP_TEXT" ] && [[ "$STAMP_TOKEN" =~ ^[0-9a-f]{32}$ ]]
}

# An earlier run's root (or the folder named): its stamp holds the token this work folder recorded
# for the last root made in it. A root copied in from elsewhere, or a stamp copied into one, holds
# another token.
root_is_earlier_runs() {
  local recorded=""
  read_stamp "${1:-root}" || return 1
  [ -f "$TOKEN_RECORD" ] && [ ! -L "$TOKEN_RECORD" ] && [ "$(stat -c %u -- "$TOKEN_RECORD")" -eq "$EUID" ] || return 1
  IFS= read -r recorded <"$TOKEN_RECORD" || return 1
  [ "$STAMP_TOKEN" = "$recorded" ]
}

# This run's own root: its stamp holds the token this run made.
root_is_own() {
  read_stamp && [ "$STAMP_TOKEN" = "$TOKEN" ]
}

# What an earlier run left of a root it was making: a folder holding nothing, or its stamp alone.
making_is_earlier_runs() {
  local inside
  [ -d "$MAKING" ] && [ ! -L "$MAKING" ] || return 1
  inside="$(ls -A -- "$MAKING")" || return 1
  [ -z "$inside" ] || { [ "$inside" = "$STAMP_NAME" ] && root_is_earlier_runs "$MAKING"; }
}

# The first part of a run, before anything is made: the work folder is made where missing, entered,
# checked and locked, and a root an earlier run left there is removed (never one this script did not
# make, nor one with mounts). Then the script starts again in that folder, in a mount namespace and
# a process namespace of its own (FRESH_ROOT_NAMESPACE: the process, which exec keeps).
if [ "${FRESH_ROOT_NAMESPACE:-}" != "$$" ]; then
  # Command substitution drops a name's closing line breaks, and so does debootstrap naming its
  # target: such a name would lead them to another folder.
  case "$1" in
  *$'\n') refuse "the work folder's name ends in a line break" ;;
  esac
  SELF="$(realpath -e -- "${BASH_SOURCE[0]}")"
  enter "$1" "$1"
  locate
  # Links resolved and the path made plain: a link to /, "//" and "/tmp/.." are all /.
  [ "$WORK" != / ] || refuse "the work folder '$1' is / (its root would be this machine's /root)"
  case "$WORK" in
  *$'\n') refuse "the work folder '$1' is $WORK, whose name ends in a line break" ;;
  esac
  check_work_folder "$1"
  # The lock stays with this process through the exec below; the steps and the game are not given it.
  exec 9>>"$LOCK_NAME"
  flock -n 9 || refuse "another run is working in $WORK (it holds $WORK/$LOCK_NAME locked): let it end first"
  if [ -e "$MAKING" ] || [ -L "$MAKING" ]; then
    making_is_earlier_runs ||
      refuse "${WORK%/}/$MAKING was not left by this script (it holds more than a $STAMP_NAME with the token of a run here): it is left as it is; move it away or name another work folder"
  fi
  if [ -e root ] || [ -L root ]; then
    root_is_earlier_runs ||
      refuse "$NEW_ROOT was not made by this script (it holds no $STAMP_NAME with the token of a run here): it is left as it is; move it away or name another work folder"
    find_mounts
    [ "${#MOUNTS[@]}" -eq 0 ] || refuse "$NEW_ROOT still has mounts (an earlier run's?): unmount them first"
    say "removing the root an earlier run left in $NEW_ROOT"
    rm -rf --one-file-system -- root
  fi
  if [ -e "$MAKING" ]; then
    say "removing the unfinished root an earlier run left in ${WORK%/}/$MAKING"
    rm -rf --one-file-system -- "$MAKING"
  fi
  rm -f -- "$TOKEN_RECORD"
  export FRESH_ROOT_NAMESPACE=$$
  # Nothing may start a process in the new process namespace before its first process (below).
  unset BASH_ENV
  exec "$UNSHARE" --mount --propagation private --pid -- bash "$SELF" "$1"
fi
unset FRESH_ROOT_NAMESPACE

# The first process started here is the first of the new process namespace, which ends with it and
# ends every other process in it: the kernel ends it as soon as this script ends, however it ends
# (setpriv --pdeathsig). Then nothing of the run lives on after it, and with the last process of the
# mount namespace go all of the run's mounts. It ignores the signals meant for the run, and as the
# namespace's first process takes in the processes whose parents end, so it waits on them (its sleep
# ends with it).
setpriv --pdeathsig KILL -- bash -c 'trap "" HUP INT QUIT TERM; while :; do setpriv --pdeathsig KILL -- sleep 3600; done' \
  </dev/null >/dev/null 2>&1 9>&- &
NAMESPACE_INIT=$!
# A process's ids ("NSpid:" and one for each process namespace it is in, outermost first). The file
# is read at one go: the kernel writes it anew for each read, and read line by line it could lose
# its line while the process it describes changes (as the first process does, starting its program).
NSPID=()
read_nspid() {
  read -r -a NSPID <<<"$(grep -m1 '^NSpid:' -- "$1" || true)"
}
# It is in one namespace more than this script, and the first there (stand-ins make no namespace).
read_nspid "/proc/$$/status"
outer=${#NSPID[@]}
read_nspid "/proc/$NAMESPACE_INIT/status"
if ! { [ "$outer" -gt 0 ] && [ "${#NSPID[@]}" -eq $((outer + 1)) ] && [ "${NSPID[-1]}" = 1 ]; } &&
  ! { [ -n "$STAND_INS" ] && [ "${#NSPID[@]}" -eq "$outer" ]; }; then
  fail "the run's process namespace did not start with its own first process"
fi
locate
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUN_LOG="$WORK/run.log"
# The token this run stamps its root with, recorded in the work folder before the root is made.
TOKEN="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
[[ "$TOKEN" =~ ^[0-9a-f]{32}$ ]] || fail "could not make a token from /dev/urandom"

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
    locate
    stop_root_processes
    # Stacked mounts need one pass each. Each is undone by its name under the held folder.
    for _ in 1 2 3; do
      find_mounts
      [ "${#MOUNTS[@]}" -gt 0 ] || break
      for point in "${MOUNTS[@]}"; do
        "$UMOUNT" -- "root${point#"$NEW_ROOT"}" 2>/dev/null || "$UMOUNT" -l -- "root${point#"$NEW_ROOT"}" ||
          echo "fresh_root: could not unmount $point" >&2
      done
    done
    find_mounts
    if [ "${#MOUNTS[@]}" -gt 0 ]; then
      echo "fresh_root: mounts are left under $NEW_ROOT: unmount them before removing it" >&2
    elif [ "$status" -eq 0 ] && root_is_own; then
      rm -rf --one-file-system -- root
      rm -f -- "$TOKEN_RECORD"
    elif [ -d root ]; then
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
    setsid env --default-signal=INT,QUIT bash -o pipefail -c '"$@" 2>&1 | tee -- "$0"' "$log" "$@" </dev/null 9>&- &
  else
    setsid env --default-signal=INT,QUIT "$@" </dev/null >"$log" 2>&1 9>&- &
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
# The token is recorded first, and the root stamped before it takes its name, so that whatever
# happens next it is known as this script's own, to this run and to the next one here. A rename
# replaces an empty folder at most (mv -T), and then only one made since the check above.
printf '%s\n' "$TOKEN" >"$TOKEN_RECORD"
mkdir -- "$MAKING" || fail "could not make ${WORK%/}/$MAKING"
printf '%s\n%s\n' "$STAMP_TEXT" "$TOKEN" >"$MAKING/$STAMP_NAME"
mv -T -- "$MAKING" root || fail "could not rename ${WORK%/}/$MAKING to $NEW_ROOT"
OWN_ROOT=1
# debootstrap names its target by a whole path whatever it is given: it gets the one entered.
run_step debootstrap.log quiet "$DEBOOTSTRAP" --variant=minbase "$SUITE" "$NEW_ROOT" "$MIRROR" || {
  tail -n 30 debootstrap.log >&2
  fail "debootstrap failed (its whole output: $WORK/debootstrap.log)"
}
# The root reads the same package sources as this machine, as a new machine's installer writes them.
rm -f root/etc/apt/sources.list
[ -n "$STANZAS" ] && printf '%s\n' "$STANZAS" >root/etc/apt/sources.list.d/debian.sources
[ -n "$LINES" ] && printf '%s\n' "$LINES" >root/etc/apt/sources.list
cp -L /etc/resolv.conf root/etc/resolv.conf
step_done "the root"

# A clone of what HEAD holds: files changed or added but not committed stay out.
HEAD_COMMIT="$("$GIT" -C "$ROOT" rev-parse HEAD)"
step "cloning HEAD (${HEAD_COMMIT:0:12}) into the root"
CLONE=root/root/tessery
if ! run_step clone.log quiet "$GIT" clone -q --no-checkout "$ROOT" "$CLONE" ||
  ! run_step clone.log quiet "$GIT" -C "$CLONE" -c advice.detachedHead=false checkout -q --detach "$HEAD_COMMIT"; then
  tail -n 30 clone.log >&2
  fail "the clone failed (its output: $WORK/clone.log)"
fi
step_done "the clone"

# The root's /proc is the run's process namespace's: its processes see one another by their own ids.
"$MOUNT" -t proc proc root/proc
"$MOUNT" -t sysfs sysfs root/sys
# The binds are private: what is mounted on them (the root's own /dev/shm) and their unmounting stay
# in the root, never reaching this machine's /dev where mounts propagate.
"$MOUNT" --bind /dev root/dev
"$MOUNT" --make-private root/dev
"$MOUNT" --bind /dev/pts root/dev/pts
"$MOUNT" --make-private root/dev/pts
"$MOUNT" -t tmpfs -o mode=1777 shm root/dev/shm

# A login shell of the new machine's root user, with nothing of this machine's environment.
IN_ROOT=("$CHROOT" root /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -l -c)

step "./tools/test.sh in the root"
status=0
run_step test.log show "${IN_ROOT[@]}" 'cd /root/tessery && ./tools/test.sh' || status=$?
step_done "./tools/test.sh"
summary="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' test.log | tail -n1 || true)"
say "tests: ${summary:-no CTest summary}"
say "$(grep -E '^test: default: set-up' test.log | tail -n1 || echo 'test.sh printed no times')"
[ "$status" -eq 0 ] || fail "./tools/test.sh ended with status $status"

# The run command, headless: it sets up and builds (nothing left to do) and starts the game, whose
# log shows its title screen. Every step execs the next (run.sh execs the game), so the process
# started here ends as the game itself: SIGTERM reaches the game alone and ends it as Ctrl+C would
# (a background job ignores SIGINT), and its exit status is the game's.
step "SDL_VIDEODRIVER=offscreen ./tools/run.sh -nocontrolfocus in the root"
GAME_LOG="root/root/.local/share/Quillometra/Umbrane/log.txt"
TITLE_LINE="Enter Screen_Title"
rm -f "$GAME_LOG"
setsid "${IN_ROOT[@]}" 'cd /root/tessery && SDL_VIDEODRIVER=offscreen exec ./tools/run.sh -nocontrolfocus' \
  </dev/null >run.log 2>&1 9>&- &
STEP_PID=$!
title=""
for _ in $(seq 1 "$TITLE_WAIT"); do
  title="$(grep -m1 -F "$TITLE_LINE" "$GAME_LOG" 2>/dev/null || true)"
  [ -n "$title" ] && break
  kill -0 "$STEP_PID" 2>/dev/null || break
  pause 1
done
if [ -z "$title" ]; then
  tail -n 20 run.log >&2
  [ -f "$GAME_LOG" ] && tail -n 20 "$GAME_LOG" >&2
  fail "the game showed no title screen (no '$TITLE_LINE' in $WORK/$GAME_LOG; its output: $RUN_LOG)"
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
