#!/usr/bin/env bash
# Screenshots of the layout picker that a pane waiting for its layout shows,
# each in a private Xvfb display with a fresh HOME and XDG folders:
#   tools/screenshots/layout-picker.sh BUILD_DIR OUTDIR
# Shots, in the dark and the light appearance: a shell beside a pane with the
# picker, the "Grid 4" tile hovered (its help shown), and the picker in the
# smallest cell of a 2 by 2 window.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
printf 'PS1="\\[\\e[32m\\]user@host\\[\\e[0m\\]:\\[\\e[34m\\]\\w\\[\\e[0m\\]\\$ "\n' >"$HOME/.bashrc"

# shot APPEARANCE NAME ARGS HOVER: one window; HOVER ("X Y" in the window, or
# empty) is where the pointer rests for a second picture.
shot() {
  local appearance=$1 name=$2 args=$3 hover=$4
  VANTILE_APPEARANCE=$appearance xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -euo pipefail
    pane=$0 out=$1 name=$2 args=$3 hover=$4
    # shellcheck disable=SC2086
    "$pane" $args --shell /bin/bash & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane$")
    xdotool windowmove "$window" 0 0
    sleep 1.5
    import -window "$window" "$out/$name.png"
    echo "layout-picker: $out/$name.png"
    if [[ -n $hover ]]; then
      read -r x y <<<"$hover"
      # Qt shows help only in the active window; the pointer comes in from
      # beside the tile so the tile sees it enter.
      xdotool windowfocus --sync "$window" 2>/dev/null || true
      xdotool mousemove --window "$window" "$((x - 60))" "$y"
      sleep 0.3
      xdotool mousemove --window "$window" "$x" "$y"
      sleep 1.8
      import -window root -crop 1000x560+0+0 "$out/$name-hover.png"
      echo "layout-picker: $out/$name-hover.png"
    fi
  ' "$pane" "$outdir" "$name" "$args" "$hover"
}

for appearance in dark light; do
  shot "$appearance" "picker-$appearance" "--panes 2 --picker 2 --size 1000x560" "706 386"
  shot "$appearance" "picker-grid4-$appearance" "--panes 4 --picker 4 --size 1000x640" ""
done
