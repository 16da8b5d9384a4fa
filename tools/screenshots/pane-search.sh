#!/usr/bin/env bash
# Screenshots of the pane commands on two pane views over real bash shells,
# in a private Xvfb display with a fresh HOME and XDG folders:
#   tools/screenshots/pane-search.sh BUILD_DIR OUTDIR
# Shots: output before the clear shortcut, after it at the prompt, after it
# during a running loop; "Copy All Output" from the context menu pasted into
# `cat` in the other pane; the "Copied" toast after a mouse selection; the find
# bar (Super+F) with a query, non-matching lines faded.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
printf 'PS1="\\[\\e[32m\\]user@host\\[\\e[0m\\]:\\[\\e[34m\\]\\w\\[\\e[0m\\]\\$ "\n' >"$HOME/.bashrc"
export VANTILE_APPEARANCE=${VANTILE_APPEARANCE:-dark}
export OUT=$outdir

xvfb-run -a -s "-screen 0 1500x900x24" bash -c '
  set -euo pipefail
  "$0" --panes 2 --size 1100x560 --shell /bin/bash & app=$!
  trap "kill $app 2>/dev/null || true" EXIT
  source "$SCREENSHOT_LIB"
  window=$(wait_for_window "^vantile-pane$")
  xdotool windowmove "$window" 0 0
  sleep 2
  geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
  click() { geometry; xdotool mousemove $((X + WIDTH * $1 / 100)) $((Y + HEIGHT / 2)) click 1; sleep 0.3; }
  typeline() { xdotool type --delay 12 "$1"; xdotool key Return; sleep 0.8; }
  shot() { import -window "$window" "$OUT/$1.png"; echo "screenshot: $OUT/$1.png"; }

  click 25
  typeline "printf \"\\e[31merror:\\e[0m disk \\e[1mfull\\e[0m\\n\"; seq -f \"line %g of the log\" 1 12; printf \"\\e[33mwarn\\e[0ming: lo\\e[32mg\\e[0m rotated\\n\""
  shot before-clear
  xdotool key super+k; sleep 0.8
  shot cleared-at-prompt
  typeline "for i in \$(seq 1 40); do echo tick \$i; sleep 0.1; done"
  sleep 1.2
  xdotool key super+k; sleep 1.5
  shot cleared-while-running
  sleep 3

  # Copy All Output from the context menu, pasted into cat in the right pane.
  click 75
  typeline "cat"
  click 25
  geometry; xdotool mousemove $((X + WIDTH / 4)) $((Y + HEIGHT / 2)) click 3; sleep 0.5
  import -window root "$OUT/context-menu.png"
  xdotool key Down Return; sleep 0.5
  click 75
  xdotool key super+v; sleep 0.8
  shot copy-all-pasted
  xdotool key ctrl+d; sleep 0.3

  # A mouse selection copies itself and shows the toast.
  click 25
  typeline "echo select these words please"
  geometry
  y=$((Y + 70))
  xdotool mousemove $((X + 20)) $y mousedown 1 mousemove $((X + 120)) $y mousemove $((X + 220)) $y mouseup 1
  sleep 0.3
  shot copied-toast
  sleep 2
  shot toast-gone

  # Find: matching lines stay bright, the others fade.
  click 25
  typeline "seq -f \"row %g\" 1 30; printf \"\\e[35mro\\e[36mw 7\\e[0m coloured\\n\""
  xdotool key super+f; sleep 0.4
  xdotool type --delay 40 "ow 7"; sleep 0.6
  shot search
' "$pane"
