#!/usr/bin/env bash
# Times CI as it would run on a two-core machine: `.ci/run` in a fresh clone of this tree's HEAD,
# pinned to two cores, once with an empty compiler cache and media cache (folders of its own) and
# once with the machine's own, printing each preset's set-up, build and test times and the whole run's.
# tools/ci_time.sh [cold|warm|both] (both unless named). TESSERY_CI_TIME_CORES picks the cores
# (default 0,1); TESSERY_CI_TIME_DIR the scratch folder (default a new one under /tmp, removed after).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WHICH="${1:-both}"
CORES="${TESSERY_CI_TIME_CORES:-0,1}"
case "$WHICH" in cold|warm|both) ;; *) echo "ci_time: cold, warm or both, not '$WHICH'" >&2; exit 2 ;; esac

WORK="${TESSERY_CI_TIME_DIR:-}"
if [ -z "$WORK" ]; then
  WORK="$(mktemp -d /tmp/tessery-ci-time.XXXXXX)"
  trap 'rm -rf "$WORK"' EXIT
fi
mkdir -p "$WORK"

# One run of .ci/run in a clone of its own; its log keeps the test script's timing lines.
run_ci() {
  local name="$1" cache="$2" clone="$WORK/$1/clone" log="$WORK/$1/ci.log" start end status
  rm -rf "$WORK/$name"
  mkdir -p "$WORK/$name"
  git clone --quiet --no-hardlinks "$ROOT" "$clone"
  echo "ci_time: $name run ($(git -C "$clone" rev-parse --short HEAD), cores $CORES, caches $cache), log in $log"
  start=$(date +%s)
  status=0
  (
    cd "$clone"
    if [ "$cache" != machine ]; then
      export CCACHE_DIR="$cache/ccache" TESSERY_MEDIA_CACHE="$cache/media"
    fi
    CI=true taskset -c "$CORES" bash .ci/run </dev/null
  ) >"$log" 2>&1 || status=$?
  end=$(date +%s)
  grep -E '^test: ' "$log" | sed "s/^test: /  $name: /" || true
  printf '  %s: whole .ci/run %d min %02d s, exit %d\n' "$name" $(((end - start) / 60)) $(((end - start) % 60)) "$status"
  [ "$status" -eq 0 ] || tail -n 30 "$log" | sed 's/^/    /'
}

if [ "$WHICH" != warm ]; then
  mkdir -p "$WORK/caches-empty/ccache"
  run_ci cold "$WORK/caches-empty"
fi
if [ "$WHICH" != cold ]; then
  run_ci warm machine
fi
