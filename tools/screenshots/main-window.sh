#!/usr/bin/env bash
# Screenshots of `vantile` itself, each launch on a fresh profile in a private
# Xvfb display:
#   tools/screenshots/main-window.sh BUILD_DIR OUTDIR
# Shots: the first launch (welcome over the window), the default window after
# the welcome is dismissed, typing into it, both sidebars hidden, a widget
# card held mid-drag and the column after the drop.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
build=$(realpath "${1:?build dir}")
outdir=$(realpath -m "${2:?output dir}")
mkdir -p "$outdir"
app=$build/vantile
[[ -x $app ]] || { echo "missing $app: build it first" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# profile NAME [JSON]: a fresh HOME and XDG folders, the defaults seeded with
# JSON when given.
profile() {
  local dir=$root/$1
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache XDG_DATA_HOME=$dir/data
  export XDG_STATE_HOME=$dir/state XDG_RUNTIME_DIR=$dir/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  printf 'PS1="user@host:\\w\\$ "\n' >"$HOME/.bashrc"
  if [[ -n ${2:-} ]]; then
    local config=$XDG_CONFIG_HOME/com.keldrin.vantile
    mkdir -p "$config"
    printf '%s\n' "$2" >"$config/defaults.json"
  fi
}

# session SCRIPT: runs vantile in a new display, then SCRIPT (bash) with
# $window set; SCRIPT takes its shots with `snap NAME`.
session() {
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    set -euo pipefail
    outdir=$1; script=$2
    SHELL=/bin/bash "$0" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^Vantile$")
    xdotool windowmove "$window" 0 0
    sleep 1.5
    snap() { import -window root -crop 1300x860+0+0 "$outdir/$1.png"; }
    eval "$script"
  ' "$app" "$outdir" "$1"
}

profile first
session 'snap main-window-welcome
  # Through the tour with Return: "Continue" three times, then "Get Started".
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key Return Return Return Return; sleep 0.8; snap main-window-default'

profile typing '{"hasLaunchedBefore": true}'
session 'xdotool mousemove 500 300 click 1; xdotool type --delay 40 "echo hello"; xdotool key Return; sleep 1
  snap main-window-typing'

profile hidden '{"hasLaunchedBefore": true, "sidebarLeftVisible": false, "sidebarRightVisible": false}'
session 'snap main-window-sidebars-hidden'

# A card held 220 points below its place (one slot), then dropped.
profile drag '{"hasLaunchedBefore": true}'
session 'geom=$(xdotool getwindowgeometry --shell "$window"); eval "$geom"
  x=$((WIDTH - 105)); y=120
  xdotool mousemove $x $y mousedown 1; sleep 0.2
  for dy in 10 60 120 180 220; do xdotool mousemove $x $((y + dy)); sleep 0.1; done
  sleep 0.5; snap main-window-card-dragging
  xdotool mouseup 1; sleep 0.8; snap main-window-card-dropped
  cat "$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json" > "$outdir/main-window-after-drag.json" 2>/dev/null || true'

echo "main-window: shots in $outdir"
