#!/usr/bin/env bash
# Screenshots of the pane grid over a real application model and real shells,
# in a private Xvfb display with a fresh HOME and XDG folders:
#   tools/screenshots/grid.sh BUILD_DIR OUTDIR
# Shots: every layout, a divider dragged between columns and between rows,
# "Grid 4" with a fifth pane (scrolling rows), Custom 8 by 8 scrolled down,
# the empty state once every pane is closed.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
printf 'PS1="\\[\\e[32m\\]user@host\\[\\e[0m\\]:\\[\\e[34m\\]\\w\\[\\e[0m\\]\\$ "\n' >"$HOME/.bashrc"
export VANTILE_APPEARANCE=dark

# session EXTRA_ARGS SCRIPT: one window; SCRIPT runs with $window and the
# helper snap NAME.
session() {
  local extra=$1 script=$2
  xvfb-run -a -s "-screen 0 1200x800x24" bash -c '
    set -euo pipefail
    out=$1 pane=$2 extra=$3 script=$4
    # shellcheck disable=SC2086
    "$pane" --grid --shell /bin/bash --size 1100x720 $extra & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane grid$")
    xdotool windowmove "$window" 0 0
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 1.5
    snap() { sleep "${2:-1}"; import -window "$window" "$out/$1.png"; echo "grid: $out/$1.png"; }
    eval "$script"
  ' _ "$outdir" "$pane" "$extra" "$script"
}

# Window 1100x720 at 0,0: the bar takes the top 46 pt, the grid runs from
# x 8 to 1092 and y 46 to 712.
session "" '
  xdotool key alt+1; snap layout-2-columns
  # The divider between the two columns sits at x = 8 + 539 + 3.
  xdotool mousemove 550 380 mousedown 1 sleep 0.1 mousemove 600 380 sleep 0.1 mousemove 760 380 sleep 0.2
  xdotool mouseup 1; snap drag-columns
  xdotool key alt+2; snap layout-2-rows
  # The divider between the two rows sits at y = 46 + 330 + 3.
  xdotool mousemove 550 379 mousedown 1 sleep 0.1 mousemove 550 400 sleep 0.1 mousemove 550 520 sleep 0.2
  xdotool mouseup 1; snap drag-rows
  xdotool key alt+3; snap layout-3-columns
  xdotool key alt+4; snap layout-grid-4
  xdotool key alt+n; snap grid-4-fifth-pane 2
  xdotool key alt+Next; snap grid-4-fifth-pane-scrolled
  xdotool key alt+1; sleep 1; xdotool key alt+n; snap layout-2-columns-third-pane 2
'
session "--custom 2x2" '
  xdotool key alt+5; snap layout-custom-2x2
  xdotool key alt+w alt+w alt+w alt+w; snap empty-state 2
'
session "--custom 8x8" '
  xdotool key alt+5; snap custom-8x8 8
  xdotool key alt+Next; sleep 0.5; xdotool key alt+Next; snap custom-8x8-scrolled 5
  xdotool key alt+Next; xdotool key alt+Next; xdotool key alt+Next; snap custom-8x8-bottom 5
'
