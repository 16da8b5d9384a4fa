#!/usr/bin/env bash
# Starts Vantile in a private Xvfb display with its own XDG folders, waits for
# its window, and saves a screenshot of it, so a view can be looked at.
#   scripts/screenshot.sh [OUT.png] [BUILD_DIR]    (default: vantile.png, build)
# VANTILE_SCREENSHOT_DELAY (seconds, default 2) lets the panes draw first.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-vantile.png}")
build=${2:-build}
delay=${VANTILE_SCREENSHOT_DELAY:-2}
[[ -x $build/vantile ]] || { echo "missing $build/vantile: build it first" >&2; exit 1; }

source scripts/lib/screenshot-env.sh
ensure_screenshot_tools

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
use_private_xdg "$home"

xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  "$0" & app=$!
  trap "kill $app 2>/dev/null || true" EXIT
  for _ in $(seq 1 100); do
    window=$(xdotool search --sync --onlyvisible --name "^Vantile$" 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n ${window:-} ]] || { echo "screenshot: no Vantile window appeared" >&2; exit 1; }
  sleep "$2"
  import -window "$window" "$1"
' "$build/vantile" "$out" "$delay"
echo "screenshot: $out"
