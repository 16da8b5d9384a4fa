# The steps of tools/screenshots/settings.sh, sourced inside the X display
# with $out, $appearance and $window (the main window, at 0,0) set. Places
# inside the settings are given from the top-left of its window, in points
# as the views lay them out (the close button, the tab switch, the page).

shoot() {
  import -window root "$out/$appearance-$1.png"
  echo "settings: $out/$appearance-$1.png"
}

# The window named NAME (waiting for it), its id in $found.
find_window() { found=$(wait_for_window "$1"); }

# Clicks at X,Y inside window $1.
click_in() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
  sleep 0.6
}

# Super+, in the main window (without a window manager nothing gives the
# keyboard back to it when a window closes).
open_settings_from_menu() {
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key super+comma
  find_window "^Settings$"
}

# Fails unless no window named NAME is shown.
expect_gone() {
  sleep 0.4
  if xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then
    echo "settings: $1 is still shown" >&2
    return 1
  fi
}

settings_close_at=(497 19)
settings_tab_y=50
settings_tab_x=(96 260 424) # General, Shortcuts, About
legal_row_y=(101 132)       # Terms of Service, Privacy Policy
legal_close_at=(509 25)

# Super+, opens the settings window on General; its close button closes it.
step_menu() {
  open_settings_from_menu
  sleep 0.6
  shoot menu-settings-window
  click_in "$found" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

# The title bar's gear opens the sheet over the main window; Escape closes it.
step_gear() {
  local width
  eval "$(xdotool getwindowgeometry --shell "$window")"
  width=$WIDTH
  # The gear is the second-last control at the title bar's right end, under
  # the menu bar.
  xdotool mousemove $((width - 61)) 38 click 1
  find_window "^Settings$"
  sleep 0.6
  shoot gear-settings-sheet
  xdotool key Escape
  expect_gone "^Settings$"
}

# The left sidebar footer's gear opens the same sheet.
step_sidebar_gear() {
  local height
  eval "$(xdotool getwindowgeometry --shell "$window")"
  height=$HEIGHT
  xdotool mousemove 22 $((height - 51)) click 1
  find_window "^Settings$"
  sleep 0.6
  shoot sidebar-gear-settings-sheet
  xdotool key Escape
  expect_gone "^Settings$"
}

# Each tab in turn, then the window closed and opened again: General.
step_tabs() {
  open_settings_from_menu
  local settings=$found i=0
  for name in general shortcuts about; do
    click_in "$settings" "${settings_tab_x[$i]}" "$settings_tab_y"
    shoot "tab-$name"
    i=$((i + 1))
  done
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
  open_settings_from_menu
  sleep 0.6
  shoot reopened-on-general
  click_in "$found" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

# From the About tab each legal sheet opens, scrolls under its header and
# closes with its close button; then the same row opens it again.
step_legal_sheets() {
  open_settings_from_menu
  local settings=$found i=0 sheet
  click_in "$settings" "${settings_tab_x[2]}" "$settings_tab_y"
  for name in "Terms of Service" "Privacy Policy"; do
    local slug=${name// /-}
    slug=${slug,,}
    click_in "$settings" 120 "${legal_row_y[$i]}"
    find_window "^$name\$"
    sheet=$found
    sleep 0.4
    shoot "$slug"
    click_in "$sheet" 270 300
    xdotool click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5
    sleep 0.4
    shoot "$slug-scrolled"
    click_in "$sheet" "${legal_close_at[@]}"
    expect_gone "^$name\$"
    click_in "$settings" 120 "${legal_row_y[$i]}"
    find_window "^$name\$"
    shoot "$slug-again"
    click_in "$found" "${legal_close_at[@]}"
    expect_gone "^$name\$"
    i=$((i + 1))
  done
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

# The Shortcuts tab's key pills (x of the pill's middle) and rows (y), and
# its footer once scrolled to the end.
shortcuts_pill_x=459
shortcuts_new_tab_y=178
shortcuts_switch_left_y=305
shortcuts_reset_at=(440 520)
defaults_file() { echo "$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"; }

# Fails unless New Tab is stored on Super with KEY.
expect_new_tab_on() {
  python3 - "$(defaults_file)" "$1" <<'PY'
import json, sys
binding = json.load(open(sys.argv[1])).get("customShortcuts", {}).get("newTab")
if binding != {"key": sys.argv[2], "modifiers": ["command"]}:
    sys.exit(f"settings: New Tab is stored as {binding}")
PY
}

# The Shortcuts tab: a pill records Super+Y for New Tab in the real window
# (the File menu's title follows and Super+Y opens a pane), a second action
# on the same combination raises the conflict banner, and Reset Defaults
# asks and then restores every binding.
step_shortcuts() {
  open_settings_from_menu
  local settings=$found
  click_in "$settings" "${settings_tab_x[1]}" "$settings_tab_y"
  shoot shortcuts-tab
  click_in "$settings" "$shortcuts_pill_x" "$shortcuts_new_tab_y"
  shoot shortcuts-recording
  xdotool key super+y
  sleep 0.6
  shoot shortcuts-recorded
  expect_new_tab_on y
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"

  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove 76 12 click 1
  sleep 0.6
  shoot shortcuts-file-menu
  xdotool key Escape
  sleep 0.3
  xdotool mousemove 600 500 click 1
  xdotool key super+y
  sleep 1
  shoot shortcuts-super-y-adds-a-pane

  open_settings_from_menu
  settings=$found
  click_in "$settings" "${settings_tab_x[1]}" "$settings_tab_y"
  click_in "$settings" "$shortcuts_pill_x" "$shortcuts_switch_left_y"
  xdotool key super+y
  sleep 0.6
  shoot shortcuts-conflict
  click_in "$settings" 260 300
  xdotool click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5
  sleep 0.4
  click_in "$settings" "${shortcuts_reset_at[@]}"
  find_window "^Reset All Shortcuts$"
  shoot shortcuts-reset-alert
  # Cancel is the default; Reset is the next button.
  xdotool key Tab space
  sleep 0.6
  shoot shortcuts-reset
  expect_new_tab_on t
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}
