#!/usr/bin/env bash
# The main window at rest: `vantile` on a fresh profile under Xvfb, the
# default Grid 4 layout.
#   bench/window-idle.sh BUILD_DIR [SECONDS]
# Prints the time from start until the window is mapped (its first frame),
# the CPU time the idle process takes over SECONDS (10 by default) as a share
# of one core, and its resident memory.
set -euo pipefail
build=$(realpath "${1:?build dir}")
seconds=${2:-10}
app=$build/vantile
[[ -x $app ]] || { echo "missing $app: build it first" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/com.keldrin.vantile" && chmod 700 "$XDG_RUNTIME_DIR"
echo '{"hasLaunchedBefore": true}' >"$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"

xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  set -euo pipefail
  app=$0; seconds=$1
  start=$(date +%s%N)
  SHELL=/bin/bash "$app" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=
  for _ in $(seq 1 2000); do
    window=$(xdotool search --onlyvisible --name "^Vantile$" 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    sleep 0.005
  done
  [[ -n $window ]] || { echo "window-idle: no window appeared" >&2; exit 1; }
  mapped=$(date +%s%N)
  printf "first frame (window mapped): %d ms\n" $(( (mapped - start) / 1000000 ))
  # Let start-up settle before measuring the idle window.
  sleep 3
  ticks() { awk "{ print \$14 + \$15 }" /proc/$pid/stat; }
  hz=$(getconf CLK_TCK)
  before=$(ticks)
  sleep "$seconds"
  after=$(ticks)
  awk -v d=$((after - before)) -v hz=$hz -v s=$seconds \
    "BEGIN { printf \"idle CPU over %d s: %.2f %% of one core (%d ticks)\n\", s, 100 * d / hz / s, d }"
  awk "/^VmRSS/ { printf \"resident memory: %.1f MiB\n\", \$2 / 1024 }" /proc/$pid/status
' "$app" "$seconds"
