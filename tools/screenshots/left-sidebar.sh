#!/usr/bin/env bash
# Screenshots of the left sidebar beside a stand-in grid, over a real store,
# in a private Xvfb display with a fresh HOME and XDG folders:
#   tools/screenshots/left-sidebar.sh BUILD_DIR OUTDIR
# Shots: both sections open, both folded (from a stored fold), the Custom
# layout with its card, a rows pill and the plus button clicked with a row
# hovered, and the Custom card in the light appearance.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"

# Where the rows sit in the window (sidebar 230 wide at the left edge).
custom_row="60 135"   # the "Custom" layout row
rows_pill_5="126 266" # the rows picker's pill 5
columns_plus="193 315" # the columns picker's plus
hover_row="60 66"     # the "2 Rows" layout row

# shot NAME DEFAULTS_JSON STEPS: STEPS is a list of "click X Y" and "move X Y"
# run before the picture.
shot() {
  local name=$1 stored=$2 steps=$3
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
    # The picture follows the last step after the 0.15 s fades and before
    # a tooltip comes up.
    while read -r verb x y; do
      [[ -z ${verb:-} ]] && continue
      xdotool mousemove --window "$window" "$x" "$y"
      [[ $verb == click ]] && xdotool click 1
      [[ $verb == click ]] && sleep 0.6 || sleep 0.3
    done <<<"$3"
    import -window "$window" "$1"
  ' "$pane" "$outdir/$name.png" "$file" "$steps"
  echo "left-sidebar: $outdir/$name.png"
}

export VANTILE_APPEARANCE=dark
shot sections-open '{"sidebarQuickActionsCollapsed": false}' "move $hover_row"
shot sections-folded '{"sidebarLayoutsCollapsed": true, "sidebarQuickActionsCollapsed": true}' ""
shot custom-card '{}' "click $custom_row
move 500 300"
shot picker-clicked '{}' "click $custom_row
click $rows_pill_5
click $columns_plus
move $hover_row"
VANTILE_APPEARANCE=light shot custom-card-light '{}' "click $custom_row
move 500 300"
