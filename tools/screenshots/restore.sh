#!/usr/bin/env bash
# The program itself through a first launch, its alerts and a relaunch, in a
# private Xvfb display with a fresh HOME and XDG folders:
#   tools/screenshots/restore.sh BUILD_DIR OUTDIR
# Shots: the welcome layer; what was typed at once after "Get Started" and
# after clicking layouts in the sidebar; the layout-switch alert with its
# question, and the same grid after a Space typed at it; the quit alert; after
# SIGTERM and a relaunch, `pwd` in every restored pane (each in the folder it
# was left in, the panes the Grid 4 click added too).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/screenshot-env.sh"
# no "hasLaunchedBefore": the welcome shows.
begin_app_scenario "$@"

xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  source "$SCREENSHOT_LIB"
  out=$1 build=$2
  shoot() { import -window root "$out/$1.png"; echo "restore: $out/$1.png"; }
  launch() {
    "$build/vantile" & app=$!
    window=$(wait_for_window "^Vantile$")
    xdotool windowmove "$window" 0 0
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 2
  }
  # Where things are with the window at 0,0: the sidebar'"'"'s layout rows
  # and the middle of each pane of Grid 4.
  two_columns="67 99" grid4="54 168"
  pane1="447 240" pane2="857 240" pane3="447 600" pane4="857 600"
  click() { xdotool mousemove $1 $2 click 1; }
  typed() { xdotool type --delay 40 "$1"; xdotool key Return; }

  launch
  trap "kill $app 2>/dev/null || true" EXIT
  shoot welcome
  # Through the tour: "Continue" three times, then "Get Started".
  xdotool key Return Return Return Return
  typed "cd /usr/share/doc"
  sleep 0.5
  shoot typed-after-get-started
  click $two_columns
  typed "echo typed right after the click"
  sleep 1
  click $grid4
  sleep 1
  click $pane4
  typed "cd /etc"
  click $pane2
  typed "cd /var/log"
  sleep 0.5
  shoot typed-after-layout-clicks
  # Two panes typed into would close: the alert asks first.
  click $two_columns
  sleep 1
  shoot layout-switch-alert
  xdotool key space
  sleep 0.5
  shoot space-keeps-the-grid
  # Without a window manager nothing hands the window back its activation
  # once an alert has gone; a click does, and the shortcuts work again.
  click $pane2
  xdotool key super+q
  sleep 1.5
  shoot quit-alert
  xdotool key Escape
  sleep 0.5
  # The logout road: the session is saved and every shell ends.
  kill -TERM $app
  wait $app || true

  launch
  trap "kill $app 2>/dev/null || true" EXIT
  for pane in "$pane1" "$pane2" "$pane3" "$pane4"; do
    click $pane
    typed pwd
  done
  sleep 1
  shoot restored-pwd
  kill -TERM $app
  wait $app || true
' bash "$outdir" "$build"
