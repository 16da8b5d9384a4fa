#!/usr/bin/env bash
# Screenshots of two pane views side by side over real shells, in a private
# Xvfb display with a fresh HOME and XDG folders:
#   tools/screenshots/pane.sh BUILD_DIR OUTDIR
# Shots: the two panes (active and inactive borders), the window after
# `xdotool windowsize` with `stty size` in each pane, the right pane after
# `exit`, and after "Restart Shell" from its context menu. Each pane's
# `stty size` is checked against the grid the pane sent (stty-check.txt).
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
printf 'PS1="\\[\\e[32m\\]user@host\\[\\e[0m\\]:\\[\\e[34m\\]\\w\\[\\e[0m\\]\\$ "\n' >"$HOME/.bashrc"
export VANTILE_APPEARANCE=${VANTILE_APPEARANCE:-dark}
export VANTILE_PANE_GRID_REPORT=$home/grids.txt OUT=$outdir

xvfb-run -a -s "-screen 0 1500x900x24" bash -c '
  set -euo pipefail
  "$0" --panes 2 --size 1000x560 --shell /bin/bash & app=$!
  trap "kill $app 2>/dev/null || true" EXIT
  source "$SCREENSHOT_LIB"
  window=$(wait_for_window "^vantile-pane$")
  xdotool windowmove "$window" 0 0
  sleep 2
  geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
  # Click into a pane by the fraction of the window width; type a line.
  click() { geometry; xdotool mousemove $((X + WIDTH * $1 / 100)) $((Y + HEIGHT / 2)) click 1; sleep 0.3; }
  typeline() { xdotool type --delay 15 "$1"; xdotool key Return; sleep 0.6; }
  # stty size in each pane, kept in a file to compare with the grid sent.
  stty_both() {
    click 25; typeline "clear; stty size | tee $OUT/stty-left-$1.txt"
    click 75; typeline "clear; stty size | tee $OUT/stty-right-$1.txt"
    sleep 0.5
    cp "$VANTILE_PANE_GRID_REPORT" "$OUT/grids-$1.txt"
  }
  stty_both start
  click 25
  import -window "$window" "$OUT/two-panes.png"
  xdotool windowsize "$window" 1400 760
  sleep 1.2
  stty_both resized
  import -window "$window" "$OUT/resized.png"
  click 75; typeline "exit"; sleep 0.8
  import -window "$window" "$OUT/exited.png"
  # Restart from the context menu: its last item while the shell has ended.
  geometry; xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + HEIGHT / 2)) click 3; sleep 0.5
  import -window root "$OUT/context-menu.png"
  xdotool key Up Return; sleep 1.5
  click 75; typeline "clear; stty size | tee $OUT/stty-right-restarted.txt"; sleep 0.5
  cp "$VANTILE_PANE_GRID_REPORT" "$OUT/grids-restarted.txt"
  import -window "$window" "$OUT/restarted.png"
' "$pane"

# Each pane's stty size against the grid it sent ("ROWS COLS", left then right).
check() {
  local when=$1 side=$2 line=$3
  local sent seen
  sent=$(sed -n "${line}p" "$outdir/grids-$when.txt")
  seen=$(tr -d '\r' <"$outdir/stty-$side-$when.txt" 2>/dev/null || echo missing)
  if [[ "$sent" == "$seen" ]]; then echo "ok   $when $side: stty $seen = grid $sent"; else echo "FAIL $when $side: stty $seen, grid $sent"; fi
}
{
  check start left 1; check start right 2
  check resized left 1; check resized right 2
  check restarted right 2
} | tee "$outdir/stty-check.txt"
! grep -q FAIL "$outdir/stty-check.txt"
