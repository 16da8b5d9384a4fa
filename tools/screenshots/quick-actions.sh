#!/usr/bin/env bash
# Screenshots of the left sidebar's quick-action folders, its footer and the
# grid preview, over a real store, in a private Xvfb display with a fresh
# HOME and XDG folders:
#   tools/screenshots/quick-actions.sh BUILD_DIR OUTDIR
# Shots, dark then light: the folders unfolded with a row hovered, a row's
# context menu, and the Custom layout's preview opened from its glyph.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"

# Where things sit in the window (sidebar 230 wide at the left edge).
custom_row="60 135"     # the "Custom" layout row
folder_row="70 258"    # the "Client Site" folder row
rows_pill_3="81 266"    # in Custom: the rows picker's pill 3
columns_pill_4="103 342" # the columns picker's pill 4
glyph="196 389"         # the total's grid glyph

for folder in Downloads Documents Projects "Client Site"; do
  mkdir -p "$home/$folder"
done
folders=$(printf '{"id": "%s", "label": "%s", "path": "%s"},' \
  "$(cat /proc/sys/kernel/random/uuid | tr a-z A-Z)" Downloads "$home/Downloads" \
  "$(cat /proc/sys/kernel/random/uuid | tr a-z A-Z)" Documents "$home/Documents" \
  "$(cat /proc/sys/kernel/random/uuid | tr a-z A-Z)" Projects "$home/Projects" \
  "$(cat /proc/sys/kernel/random/uuid | tr a-z A-Z)" "Client Site" "$home/Client Site")
stored="{\"sidebarQuickActionsCollapsed\": false, \"quickActionFolders\": [${folders%,}]}"

# shot NAME STEPS: STEPS is a list of "click X Y", "right X Y" and "move X Y"
# run before the picture, which takes the whole screen so popups show.
shot() {
  local name=$1 steps=$2
  local file=$home/defaults-$name.json
  printf '%s\n' "$stored" >"$file"
  xvfb-run -a -s "-screen 0 760x860x24" bash -c '
    set -euo pipefail
    "$0" --sidebar --defaults "$2" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane$")
    xdotool windowmove "$window" 0 0
    xdotool windowsize "$window" 720 840
    sleep 1
    while read -r verb x y; do
      [[ -z ${verb:-} ]] && continue
      xdotool mousemove --window "$window" "$x" "$y"
      [[ $verb == click ]] && xdotool click 1
      [[ $verb == right ]] && xdotool click 3
      [[ $verb == move ]] && sleep 0.3 || sleep 0.7
    done <<<"$3"
    import -window root "$1"
  ' "$pane" "$outdir/$name.png" "$file" "$steps"
  echo "quick-actions: $outdir/$name.png"
}

for appearance in dark light; do
  export VANTILE_APPEARANCE=$appearance
  shot "folders-$appearance" "move $folder_row"
  shot "menu-$appearance" "right $folder_row"
  shot "preview-$appearance" "click $custom_row
click $rows_pill_3
click $columns_pill_4
click $glyph"
done
