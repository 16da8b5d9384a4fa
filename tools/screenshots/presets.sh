#!/usr/bin/env bash
# Screenshots of the grid presets under the Custom card of the left sidebar,
# over a real store with a few stored presets, in a private Xvfb display:
#   tools/screenshots/presets.sh BUILD_DIR OUTDIR
# Shots: the list with the name field open (dark and light), a rename in
# progress, a row being dragged, and a row's context menu.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"

# Where things sit in the window (sidebar 230 wide at the left edge).
custom_row="60 135" # the "Custom" layout row
toggle="115 ${PRESETS_TOGGLE_Y:-396}"   # "Save as Preset…"
first_row="60 ${PRESETS_ROW_Y:-430}"   # the first preset row
second_row="60 $(( ${PRESETS_ROW_Y:-430} + 30 ))"

presets='[{"id":"0A1B2C3D-0000-4000-8000-00000000000A","name":"Dev","rows":2,"columns":3},
{"id":"0A1B2C3D-0000-4000-8000-00000000000B","name":"Wide monitors <b>& logs</b> with a long name","rows":1,"columns":4},
{"id":"0A1B2C3D-0000-4000-8000-00000000000C","name":"Imported wall","rows":12,"columns":4},
{"id":"0A1B2C3D-0000-4000-8000-00000000000D","name":"Huge","rows":2147483647,"columns":2147483647}]'
stored="{\"savedGridPresets\": $(tr -d '\n' <<<"$presets")}"

# shot NAME STEPS: STEPS is a list of "click|dclick|rclick|move|down|drag X Y"
# ("down" presses the button and keeps it, "drag" moves there with it held)
# "type TEXT" and "key KEYS" run before the picture, which takes the screen's left part
# (a context menu is a window of its own).
shot() {
  local name=$1 steps=$2
  local file=$home/defaults-$name.json
  printf '%s\n' "$stored" >"$file"
  xvfb-run -a -s "-screen 0 900x700x24" bash -c '
    set -euo pipefail
    "$0" --sidebar --defaults "$2" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane$")
    xdotool windowmove "$window" 0 0
    sleep 1
    while read -r verb x y; do
      [[ -z ${verb:-} ]] && continue
      case $verb in
        type) xdotool type --delay 30 "$x${y:+ $y}"; sleep 0.3; continue ;;
        key) xdotool key "$x"; sleep 0.2; continue ;;
      esac
      # A drag moves in small steps, as a hand would.
      if [[ $verb == drag ]]; then
        for step in 1 2 3 4 5 6; do
          xdotool mousemove --window "$window" "$x" $(( y - 18 + step * 3 ))
          sleep 0.1
        done
      fi
      xdotool mousemove --window "$window" "$x" "$y"
      case $verb in
        click) xdotool click 1 ;;
        dclick) xdotool click --repeat 2 --delay 80 1 ;;
        rclick) xdotool click 3 ;;
        down) xdotool mousedown 1 ;;
      esac
      [[ $verb == move ]] && sleep 0.3 || sleep 0.8
    done <<<"$3"
    import -window root -crop 480x700+0+0 +repage "$1"
  ' "$pane" "$outdir/$name.png" "$file" "$steps"
  echo "presets: $outdir/$name.png"
}

export VANTILE_APPEARANCE=dark
shot presets-dark "click $custom_row
click $toggle
type Review
move 500 300"
shot presets-rename "click $custom_row
dclick $second_row
key ctrl+a
type Wide screens
move 500 300"
# Mid-drag: the first row held over the third, drawn at half opacity.
shot presets-drag "click $custom_row
down $first_row
drag 60 $(( ${PRESETS_ROW_Y:-430} + 60 ))"
shot presets-menu "click $custom_row
rclick $first_row"
VANTILE_APPEARANCE=light shot presets-light "click $custom_row
click $toggle
move 500 300"
