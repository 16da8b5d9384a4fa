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

# Clicks legal row INDEX (0 Terms of Service, 1 Privacy Policy) of the About
# tab in settings window SETTINGS and waits for its sheet: its id in $found.
open_legal_sheet() {
  click_in "$1" 120 "${legal_row_y[$2]}"
  find_window "^${legal_titles[$2]}\$"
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
legal_row_y=(273 312)       # Terms of Service, Privacy Policy
legal_titles=("Terms of Service" "Privacy Policy")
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
    open_legal_sheet "$settings" $i
    sheet=$found
    sleep 0.4
    shoot "$slug"
    click_in "$sheet" 270 300
    xdotool click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5
    sleep 0.4
    shoot "$slug-scrolled"
    click_in "$sheet" "${legal_close_at[@]}"
    expect_gone "^$name\$"
    open_legal_sheet "$settings" $i
    shoot "$slug-again"
    click_in "$found" "${legal_close_at[@]}"
    expect_gone "^$name\$"
    i=$((i + 1))
  done
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

# The General tab: a widget toggled off (the right sidebar follows), a folder
# added, the settings exported and imported again, each through the real
# file dialog with a path typed into it.
general_toggle_at=(120 376)  # "Show Shortcuts Widget", form at its top
general_add_folder_at=(74 205) # "Add Folder…", Data section in view, then 2 notches back
general_export_at=(74 197)   # "Export…", Data section in view
general_import_at=(163 197)  # "Import…", Data section in view
general_form_at=(12 300)     # the form's margin, for the wheel: no slider or box takes it there
general_form_notches=40      # enough notches to reach either end of the form
rings_section_notches=6      # the Ring Colors section, last in the form

# Turns the wheel N times over the form of window $1 (button 4 up, 5 down).
wheel_form() {
  local X Y WIDTH HEIGHT SCREEN WINDOW i
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + general_form_at[0])) $((Y + general_form_at[1]))
  for ((i = 0; i < $3; i++)); do xdotool click "$2"; done
  sleep 0.4
}

# Scrolls the form of window $1 to the end of its Terminal section: the
# form's end, then six notches (of 60 points) back over the Ring Colors
# section below it. The places "Terminal section at its end" are measured
# from there.
scroll_to_terminal_end() {
  wheel_form "$1" 5 "$general_form_notches"
  wheel_form "$1" 4 "$rings_section_notches"
}

# Scrolls the form of window $1 to the Data section: the form's end, then
# twelve notches back over the Ring Colors, Terminal and Reset sections.
scroll_to_data() {
  wheel_form "$1" 5 "$general_form_notches"
  wheel_form "$1" 4 12
}

# Types PATH into the file dialog named NAME and accepts it.
answer_file_dialog() {
  find_window "^$1\$"
  local dialog=$found
  sleep 0.6
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  sleep 0.3
  shoot "general-dialog-${1// /-}"
  xdotool key Return
  expect_gone "^$1\$"
}

# What the store holds for the shortcuts widget ("true" unless written false).
shortcuts_widget_flag() {
  grep -q '"widgetShortcuts": *false' "$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json" && echo false || echo true
}

step_general() {
  # Both appearances run on one profile: their own names, whatever ran before.
  local folder="$HOME/Work Files $appearance" backup=$HOME/backups/$appearance-settings.json
  local before toggled
  mkdir -p "$folder" "$(dirname "$backup")"
  before=$(shortcuts_widget_flag)
  open_settings_from_menu
  local settings=$found
  sleep 0.6
  shoot general-top
  click_in "$settings" "${general_toggle_at[@]}"
  toggled=$(shortcuts_widget_flag)
  [[ $toggled != "$before" ]] || { echo "settings: the toggle changed nothing" >&2; return 1; }
  shoot general-shortcuts-widget-toggled
  scroll_to_data "$settings"
  shoot general-end
  wheel_form "$settings" 4 2
  click_in "$settings" "${general_add_folder_at[@]}"
  answer_file_dialog "Add Folder to Quick Actions" "$folder"
  sleep 0.4
  grep -q "\"path\": *\"$folder\"" "$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"
  shoot general-folder-added
  scroll_to_data "$settings"
  click_in "$settings" "${general_export_at[@]}"
  answer_file_dialog "Export Settings" "$backup"
  sleep 0.3
  shoot general-exported
  grep -q "\"showShortcuts\": $toggled" "$backup"
  # Back as it was, then the backup brings the toggle's change again.
  wheel_form "$settings" 4 "$general_form_notches"
  click_in "$settings" "${general_toggle_at[@]}"
  [[ $(shortcuts_widget_flag) == "$before" ]]
  shoot general-shortcuts-widget-back
  scroll_to_data "$settings"
  click_in "$settings" "${general_import_at[@]}"
  answer_file_dialog "Import Settings" "$backup"
  sleep 0.3
  [[ $(shortcuts_widget_flag) == "$toggled" ]]
  shoot general-imported
  wheel_form "$settings" 4 "$general_form_notches"
  shoot general-imported-top
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

general_swatch_at=(252 143)     # "Purple", form at its top
general_green_swatch_at=(79 143) # "Green", form at its top
general_grid4_chip_at=(303 386)  # the "Grid 4" chip, Terminal section scrolled to its end
general_cols_up_at=(330 416)     # the columns' upper arrow, Terminal section at its end
general_size_reset_at=(467 421)  # the size's reset, Terminal section scrolled to its end

# What the store holds under KEY (and under ENTRY of it), as JSON ("null"
# when absent).
stored_json() {
  python3 -c '
import json, sys
value = json.load(open(sys.argv[1])).get(sys.argv[2])
for entry in sys.argv[3:]:
    value = (value or {}).get(entry)
print(json.dumps(value))' "$(defaults_file)" "$@"
}

# Fails unless the store holds JSON (the last argument) under KEY [ENTRY].
expect_stored() {
  local held want=${*: -1}
  sleep 0.6
  held=$(stored_json "${@:1:$#-1}")
  [[ $held == "$want" ]] || { echo "settings: ${*:1:$#-1} is $held, not $want" >&2; return 1; }
}

# A swatch re-tints the program; then the window's own layout ("Grid 4")
# gets four more columns, stored, while its live shells keep the grid their
# panes show ("stty size"), and both go back (the size by its reset button).
step_size_accent() {
  open_settings_from_menu
  local settings=$found
  sleep 0.6
  click_in "$settings" "${general_swatch_at[@]}"
  expect_stored accentPreset '"purple"'
  shoot general-accent-purple
  scroll_to_terminal_end "$settings"
  click_in "$settings" "${general_grid4_chip_at[@]}"
  for _ in 1 2 3 4; do click_in "$settings" "${general_cols_up_at[@]}"; done
  expect_stored layoutTerminalCols "Grid 4" 92
  expect_stored layoutTerminalRows "Grid 4" 20
  shoot general-size-grid4-92
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool type --delay 30 "stty size"
  xdotool key Return
  sleep 1
  shoot panes-purple-stty-pane-grid

  open_settings_from_menu
  settings=$found
  sleep 0.6
  click_in "$settings" "${general_green_swatch_at[@]}"
  expect_stored accentPreset '"green"'
  scroll_to_terminal_end "$settings"
  click_in "$settings" "${general_grid4_chip_at[@]}"
  click_in "$settings" "${general_size_reset_at[@]}"
  expect_stored layoutTerminalCols "Grid 4" null
  shoot general-size-reset
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

# The About tab: the identity card, then each legal sheet opened from its row
# and closed with its close button, back on the tab.
step_about() {
  open_settings_from_menu
  local settings=$found i
  click_in "$settings" "${settings_tab_x[2]}" "$settings_tab_y"
  shoot about-tab
  for i in 0 1; do
    open_legal_sheet "$settings" $i
    sleep 0.4
    shoot "about-sheet-$i"
    click_in "$found" "${legal_close_at[@]}"
    expect_gone "^${legal_titles[$i]}\$"
  done
  shoot about-after-sheets
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

# Ends the program as a logout does (its settings are saved) and starts the
# same build again on the same profile; "fresh" starts it on a new profile,
# and a JSON object puts its keys into the saved settings in between.
restart_vantile() {
  local build
  build=$(dirname "$(readlink -f "/proc/$app/exe")")
  kill -TERM "$app"
  wait "$app" || true
  if [ "${1:-}" = fresh ]; then
    printf '{"defaultShell": "/bin/bash"}\n' >"$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"
  elif [ -n "${1:-}" ]; then
    python3 - "$(defaults_file)" "$1" <<'PY'
import json, sys
path = sys.argv[1]
settings = json.load(open(path))
settings.update(json.loads(sys.argv[2]))
json.dump(settings, open(path, "w"), indent=2)
PY
  fi
  open_vantile_window "$build"
  sleep 2
}

help_menu_at=(274 12)

# A first launch on a fresh profile shows the tour, walked with the keyboard
# (Right and Return go on, Left goes back) to "Get Started"; the next launch
# goes straight to the panes; Help › "Show Welcome" brings the tour back on
# its first page, and Escape skips it.
step_welcome() {
  restart_vantile fresh
  shoot welcome-page-1
  xdotool key Right
  sleep 0.6
  shoot welcome-page-2
  xdotool key Return
  sleep 0.6
  shoot welcome-page-3
  xdotool key Left
  sleep 0.6
  shoot welcome-back-to-page-2
  xdotool key Return Right
  sleep 0.6
  shoot welcome-page-4
  xdotool key Return
  sleep 1
  shoot welcome-finished
  grep -Eq '"hasLaunchedBefore": *true' "$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json" || {
    echo "settings: the finished tour was not remembered" >&2
    return 1
  }
  restart_vantile
  shoot welcome-next-launch
  xdotool mousemove "${help_menu_at[@]}" click 1
  sleep 0.6
  shoot help-menu
  xdotool key Down Return
  sleep 1
  shoot welcome-from-help
  xdotool key Escape
  sleep 1
  shoot welcome-skipped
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

# The Terminal section on live panes (every pane's font, size and colours
# follow each change while the window is open). Places with the Terminal
# section scrolled to its end and one notch back.
terminal_font_picker_at=(340 115)
terminal_slider_handle_at=(154 175)
terminal_background_well_at=(443 349)
terminal_navy_at=(24 63)  # a dark blue among the colour dialog's basic colours

# What the store holds under KEY, as JSON ("null" when absent).
stored_value() {
  python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1])).get(sys.argv[2])))' "$(defaults_file)" "$1"
}

step_terminal() {
  # Some output in every pane to see the font and the colour on.
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove 600 300 click 1
  xdotool type --delay 20 'ls /usr'
  xdotool key Return
  sleep 0.6
  open_settings_from_menu
  local settings=$found
  sleep 0.6
  # The section's end, then one notch more back: the font rows in view.
  scroll_to_terminal_end "$settings"
  wheel_form "$settings" 4 1
  shoot terminal-section
  # The size: the handle takes the keyboard, End goes to 24 pt.
  click_in "$settings" "${terminal_slider_handle_at[@]}"
  xdotool key End
  sleep 1
  [[ $(stored_value terminalFontSize) == 24* ]] || { echo "settings: the size is $(stored_value terminalFontSize)" >&2; return 1; }
  shoot terminal-size-24
  # The font: the list open, then its last installed family chosen.
  click_in "$settings" "${terminal_font_picker_at[@]}"
  shoot terminal-font-list
  xdotool key End Return
  sleep 1
  [[ $(stored_value terminalFontName) != '"SF Mono"' ]] || { echo "settings: the font stayed SF Mono" >&2; return 1; }
  shoot terminal-font-chosen
  # A background colour from the colour dialog: its window comes up beside
  # the settings with the keyboard, and its first basic colour is clicked.
  click_in "$settings" "${terminal_background_well_at[@]}"
  sleep 1
  find_window "^Background Color$"
  local dialog=$found
  click_in "$dialog" "${terminal_navy_at[@]}"
  sleep 0.8
  [[ $(stored_value terminalBgColorHex) == '"#'* && $(stored_value terminalBgColorHex) != '""' ]] || {
    echo "settings: the background is $(stored_value terminalBgColorHex)" >&2
    return 1
  }
  shoot terminal-background-navy
  xdotool key Escape
  sleep 0.5
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

# The wheel over each value control of the form (the font box, the size
# slider, the rings' opacity slider), a notch down and one up, scrolls the
# form and leaves every setting as it was.
rings_opacity_slider_at=(242 490) # the opacity slider, form scrolled to its end

# Turns the wheel one notch (button $4: 4 up, 5 down) with the pointer at
# X,Y of window $1.
wheel_at() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3))
  sleep 0.2
  xdotool click "$4"
  sleep 0.5
}

# The settings the wheel must never move, as the store holds them.
wheeled_settings() {
  local key
  for key in terminalFontName terminalFontSize ringOpacity; do stored_value "$key"; done
}

# The terminal settings as a first launch has them, where the places of the
# two steps below hold (both appearances run on one profile).
first_terminal_settings='{"terminalFontSize": 12, "terminalFontName": "SF Mono", "terminalBgColorHex": "", "terminalTextColorHex": "#FFFFFF"}'

step_wheel() {
  restart_vantile "$first_terminal_settings"
  open_settings_from_menu
  local settings=$found before name notch
  sleep 0.6
  before=$(wheeled_settings)
  for name in font-box size-slider rings-opacity; do
    for notch in 5 4; do
      if [[ $name == rings-opacity ]]; then
        # At the form's end: a notch down moves nothing, not even the slider.
        wheel_form "$settings" 5 "$general_form_notches"
      else
        scroll_to_terminal_end "$settings"
        wheel_form "$settings" 4 1
      fi
      case $name in
        font-box) wheel_at "$settings" "${terminal_font_picker_at[@]}" "$notch" ;;
        size-slider) wheel_at "$settings" "${terminal_slider_handle_at[@]}" "$notch" ;;
        rings-opacity) wheel_at "$settings" "${rings_opacity_slider_at[@]}" "$notch" ;;
      esac
      shoot "wheel-over-$name-$([[ $notch == 5 ]] && echo down || echo up)"
      [[ $(wheeled_settings) == "$before" ]] || {
        echo "settings: the wheel over the $name changed a setting: $(wheeled_settings | tr '\n' ' ')" >&2
        return 1
      }
    done
  done
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

# Output in the panes, then colours typed as codes into the colour dialog's
# field: the background navy (stored as typed, every line in the panes
# readable on it), the background reset (every line readable on the
# adaptive background again), the text colour and back.
# Places with the Terminal section at its end and one notch back, the font
# at its first size.
terminal_text_well_at=(443 250)        # Default Text Color
terminal_colours_background_at=(443 333) # Background Color
terminal_background_reset_at=(403 333) # the background's reset, left of its well
color_dialog_hex_at=(419 346)          # the colour dialog's HTML field
pane_background_at=(300 250)           # inside the first pane, below its output

# Types CODE into the hex field of the colour dialog named NAME, a key at a
# time, and leaves the dialog open.
type_color_code() {
  find_window "^$1\$"
  local dialog=$found
  sleep 0.6
  click_in "$dialog" "${color_dialog_hex_at[@]}"
  xdotool key ctrl+a
  xdotool type --delay 120 "$2"
  sleep 0.6
}

# The settings window at the Terminal section's colour rows.
open_terminal_colors() {
  open_settings_from_menu
  settings=$found
  sleep 0.6
  scroll_to_terminal_end "$settings"
  wheel_form "$settings" 4 1
}

close_settings() {
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
  sleep 0.6
}

step_colours() {
  local settings
  restart_vantile "$first_terminal_settings"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove "${pane_background_at[@]}" click 1
  xdotool type --delay 20 "printf 'first line\\nsecond line\\n'"
  xdotool key Return
  sleep 0.8
  shoot colours-panes-before
  open_terminal_colors
  click_in "$settings" "${terminal_colours_background_at[@]}"
  type_color_code "Background Color" "#000080"
  expect_stored terminalBgColorHex '"#000080"'
  shoot colours-typed-navy
  xdotool key Escape
  close_settings
  shoot colours-panes-navy
  [[ $(shot_pixel colours-panes-navy "${pane_background_at[@]}") == 000080 ]] || {
    echo "settings: the pane is $(shot_pixel colours-panes-navy "${pane_background_at[@]}"), not navy" >&2
    return 1
  }
  open_terminal_colors
  click_in "$settings" "${terminal_background_reset_at[@]}"
  expect_stored terminalBgColorHex '""'
  close_settings
  shoot colours-panes-reset
  open_terminal_colors
  click_in "$settings" "${terminal_text_well_at[@]}"
  type_color_code "Default Text Color" "#cc3300"
  expect_stored terminalTextColorHex '"#CC3300"'
  shoot colours-typed-text
  type_color_code "Default Text Color" "#ffffff"
  expect_stored terminalTextColorHex '"#FFFFFF"'
  xdotool key Escape
  close_settings
  shoot colours-panes-text-back
}

# What the store saved as the newest recent command.
newest_recent_command() {
  python3 - "$(defaults_file)" <<'PY'
import json, sys
records = json.load(open(sys.argv[1])).get("recentCommands", [])
print(records[0]["command"] if records else "")
PY
}

sidebar_pane_at=(300 250)        # inside the first pane
sidebar_row_from_right=120       # the cheat sheet's rows, from the window's right edge
sidebar_new_tab_row_y=279        # its "New Tab" row
sidebar_recent_row=(150 567)     # the first recent command, the column scrolled down

# The right sidebar's cards in the real program: a command typed into a pane
# comes first in the recent commands (and in the saved list), and a click on
# the cheat sheet's "New Tab" row opens a pane (the status bar counts five);
# the sidebar scrolled down shows the recent commands, a row's delete
# button while it is hovered and the check after a click copied it.
step_sidebar_widgets() {
  local X Y WIDTH HEIGHT SCREEN WINDOW command="echo sidebar-$appearance"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove "${sidebar_pane_at[@]}" click 1
  sleep 0.5
  xdotool type --delay 40 "$command"
  xdotool key Return
  # The list is saved a second after it changes.
  sleep 2
  [[ $(newest_recent_command) == "$command" ]] || {
    echo "settings: the newest recent command is '$(newest_recent_command)'" >&2
    return 1
  }
  shoot sidebar-cards
  xdotool mousemove $((WIDTH - sidebar_row_from_right)) "$sidebar_new_tab_row_y" click 1
  sleep 1
  shoot sidebar-new-tab-row
  xdotool mousemove $((WIDTH - sidebar_row_from_right)) $((HEIGHT - 200))
  xdotool click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5
  sleep 0.6
  shoot sidebar-recent-commands
  # Hovered, the row shows its delete button; a click copies and shows the check.
  xdotool mousemove $((WIDTH - sidebar_recent_row[0])) "${sidebar_recent_row[1]}"
  sleep 0.4
  shoot sidebar-recent-row-hovered
  xdotool click 1
  sleep 0.2
  shoot sidebar-recent-row-copied
  xdotool mousemove $((WIDTH - sidebar_row_from_right)) $((HEIGHT - 200))
  xdotool click 4 click 4 click 4 click 4 click 4 click 4 click 4 click 4 click 4 click 4
}

# The Ring Colors section, last on the General tab: "Neon" recolours the
# statistics card in the main window; "Default" afterwards brings back the
# built-in colours (now set explicitly) for the next run.
rings_neon_at=(440 330) # "Neon" in the scheme strip, form scrolled to its end
rings_default_at=(75 330) # "Default"

# The scheme the store holds ("" when none).
ring_scheme() {
  sed -n 's/.*"ringColorPreset": *"\([a-zA-Z]*\)".*/\1/p' "$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"
}

step_rings() {
  shoot rings-card-before
  open_settings_from_menu
  local settings=$found
  sleep 0.6
  wheel_form "$settings" 5 "$general_form_notches"
  shoot rings-section
  click_in "$settings" "${rings_neon_at[@]}"
  [[ $(ring_scheme) == neon ]] || { echo "settings: Neon was not applied" >&2; return 1; }
  shoot rings-neon-section
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
  shoot rings-card-neon
  open_settings_from_menu
  settings=$found
  sleep 0.6
  wheel_form "$settings" 5 "$general_form_notches"
  click_in "$settings" "${rings_default_at[@]}"
  [[ $(ring_scheme) == default ]] || { echo "settings: Default was not applied" >&2; return 1; }
  click_in "$settings" "${settings_close_at[@]}"
  expect_gone "^Settings$"
}

# The calendar card in the real program. It is put first in the column (by a
# restart on a profile that says so), where its places are fixed: from the
# card's top-left, in points.
calendar_order='["calendar", "systemStats", "shortcuts", "notes", "recentCommands"]'
calendar_card_from_right=194 # the card's left edge, from the window's right edge
calendar_card_top=69         # the card's top in the window
calendar_previous_at=(23 23)
calendar_next_at=(104 23)
calendar_today_from_right=(47 23) # "Today", from the card's right edge
calendar_grid_top=58         # the first row of days
calendar_day_pitch=(22 33)   # a day's width; a row of days and the gap under it
calendar_dot_below=25        # a day's dot, below the top of its circle
# In the day popover, from its top-left, and from its bottom for the form.
popover_row_title_at=(40 52)  # the first event's title
popover_row_pitch=26             # the next event's
popover_row_dot_x=19             # an event's dot
popover_row_trash_x=200          # an event's delete button, shown while hovered
popover_add_from_bottom=(199 52) # the add button
popover_swatch_from_bottom=(22 22) # the first colour; the next 26 points apart
popover_swatch_pitch=26

# Sets card_x, card_y: the calendar card's top-left on the screen.
calendar_card() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  card_x=$((X + WIDTH - calendar_card_from_right)) card_y=$((Y + calendar_card_top))
}

# Clicks at X,Y of the card.
click_card() {
  xdotool mousemove $((card_x + $1)) $((card_y + $2)) click 1
  sleep 0.6
}

# Sets day_x, day_y: the middle of the circle of day $1 of this month.
calendar_day_at() {
  local index=$(($(date +%u -d "$(date +%Y-%m-01)") - 1 + $1 - 1))
  day_x=$((card_x + 12 + (index % 7) * calendar_day_pitch[0] + calendar_day_pitch[0] / 2))
  day_y=$((card_y + calendar_grid_top + (index / 7) * calendar_day_pitch[1] + 11))
}

# Opens the popover of day $1 of this month: its window id in $popover, its
# geometry in $pop_x, $pop_y, $pop_h.
open_day_popover() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  calendar_day_at "$1"
  xdotool mousemove "$day_x" "$day_y" click 1
  find_window "^Day Events$"
  popover=$found
  sleep 0.6
  popover_geometry
}

popover_geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$popover")"
  pop_x=$X pop_y=$Y pop_h=$HEIGHT
}

# Picks colour $1 (0 red … 6 pink) in the open popover.
pick_event_color() {
  xdotool mousemove $((pop_x + popover_swatch_from_bottom[0] + $1 * popover_swatch_pitch)) \
    $((pop_y + pop_h - popover_swatch_from_bottom[1])) click 1
  sleep 0.3
}

# The events stored for day key $1, one "colour title" a line.
stored_day_events() {
  python3 - "$(defaults_file)" "$1" <<'PY'
import json, sys
for event in json.load(open(sys.argv[1])).get("calendarEvents", {}).get(sys.argv[2], []):
    print(event["color"], event["title"])
PY
}

# Fails unless day $1 holds the events $2 (as stored_day_events prints them).
expect_day_events() {
  local held
  sleep 1.4 # the events are saved a second after a change
  held=$(stored_day_events "$1")
  [[ $held == "$2" ]] || { printf 'settings: %s holds\n%s\nnot\n%s\n' "$1" "$held" "$2" >&2; return 1; }
}

# The colour (rrggbb) at $2,$3 of shot $1.
shot_pixel() {
  convert "$out/$appearance-$1.png" -format "%[hex:u.p{$2,$3}]" info: | cut -c1-6 | tr A-F a-f
}

# Shoots $1 with the pointer away from the card, and fails unless day $2's
# dot is colour $3 (rrggbb), or absent for "none".
expect_day_dot() {
  xdotool mousemove 600 500
  sleep 0.5
  shoot "$1"
  calendar_day_at "$2"
  local dot
  dot=$(shot_pixel "$1" "$day_x" $((day_y - 11 + calendar_dot_below)))
  if [[ $3 == none ]]; then
    [[ $dot != ff6b9d && $dot != 34c759 && $dot != 9b59b6 && $dot != ff9500 ]] || {
      echo "settings: day $2 still shows a dot ($dot)" >&2
      return 1
    }
  else
    [[ $dot == "$3" ]] || { echo "settings: day $2's dot is $dot, not $3" >&2; return 1; }
  fi
}

step_calendar() {
  local day key title='Review <b>plan</b> & notes'
  # A day of this month that is not today, so its dot stands alone.
  day=$((10#$(date +%d) == 10 ? 11 : 10))
  key=$(date +%Y-%m)-$day
  restart_vantile "{\"widgetOrder\": $calendar_order, \"widgetCalendar\": true, \"calendarEvents\": {}}"
  calendar_card
  shoot calendar-card
  # A month on and back, two on and "Today".
  click_card "${calendar_next_at[@]}"
  shoot calendar-next-month
  click_card "${calendar_previous_at[@]}"
  shoot calendar-back
  click_card "${calendar_next_at[@]}"
  click_card "${calendar_next_at[@]}"
  shoot calendar-two-months-on
  click_card $((178 - calendar_today_from_right[0])) "${calendar_today_from_right[1]}"
  shoot calendar-today

  # A day's popover: the field has the keys; a purple event with markup in
  # its title is added with Return.
  open_day_popover "$day"
  shoot calendar-popover-empty
  xdotool type --delay 30 "$title"
  pick_event_color 5
  shoot calendar-popover-typed
  xdotool key Return
  expect_day_events "$key" "purple $title"
  popover_geometry
  shoot calendar-popover-added
  # Edit mode: the dot moves on to pink, Return keeps it.
  xdotool mousemove $((pop_x + popover_row_title_at[0])) $((pop_y + popover_row_title_at[1])) click 1
  sleep 0.5
  xdotool mousemove $((pop_x + popover_row_dot_x)) $((pop_y + popover_row_title_at[1])) click 1
  sleep 0.4
  shoot calendar-popover-editing
  xdotool key Return
  expect_day_events "$key" "pink $title"
  # A second event, green, from the add button.
  xdotool mousemove $((pop_x + 60)) $((pop_y + pop_h - popover_add_from_bottom[1])) click 1
  xdotool type --delay 30 "Lunch"
  pick_event_color 3
  popover_geometry
  xdotool mousemove $((pop_x + popover_add_from_bottom[0])) $((pop_y + pop_h - popover_add_from_bottom[1])) click 1
  expect_day_events "$key" "pink $title
green Lunch"
  popover_geometry
  shoot calendar-popover-two
  xdotool key Escape
  expect_gone "^Day Events$"
  expect_day_dot calendar-dot-pink "$day" ff6b9d

  # The first event deleted from its hover button; another added, orange.
  open_day_popover "$day"
  xdotool mousemove $((pop_x + popover_row_title_at[0])) $((pop_y + popover_row_title_at[1]))
  sleep 0.4
  shoot calendar-popover-row-hovered
  xdotool mousemove $((pop_x + popover_row_trash_x)) $((pop_y + popover_row_title_at[1])) click 1
  expect_day_events "$key" "green Lunch"
  popover_geometry
  xdotool mousemove $((pop_x + 60)) $((pop_y + pop_h - popover_add_from_bottom[1])) click 1
  xdotool type --delay 20 "Ship the quarterly report to the whole team before noon"
  pick_event_color 1
  xdotool key Return
  expect_day_events "$key" "green Lunch
orange Ship the quarterly report to the whole team before noon"
  popover_geometry
  shoot calendar-popover-after-delete
  xdotool key Escape
  expect_gone "^Day Events$"
  expect_day_dot calendar-dot-green "$day" 34c759

  # A restart keeps them: stored, the dot, the popover's list.
  restart_vantile
  calendar_card
  expect_day_events "$key" "green Lunch
orange Ship the quarterly report to the whole team before noon"
  expect_day_dot calendar-restarted "$day" 34c759
  open_day_popover "$day"
  shoot calendar-restarted-popover
  xdotool key Escape
  expect_gone "^Day Events$"
}
# The notes card, third in the right sidebar and in view at its top: its
# places from the window's right edge (x) and top (y).
notes_editor_at=(105 640) # inside the editor
notes_bold_at=(165 521)   # the toolbar's Bold button
notes_toggle_at=(110 488) # "Preview" / "Edit" in the card's header
notes_link_at=(170 577)   # "site" on the preview's second row

# Fails unless the note stored is TEXT (as JSON).
expect_note() {
  [[ $(stored_value noteContent) == "$1" ]] || { echo "settings: the note is $(stored_value noteContent), not $1" >&2; return 1; }
}

# The notes card in the real window: words typed into the editor, one made
# bold with the toolbar, Super+S (the toast, the note in the defaults file at
# once), the preview, where a click on a link opens nothing (every opener
# the program could call is a stand-in leaving a marker), and the note again
# after a restart, stored and shown.
step_notes() {
  local X Y WIDTH HEIGHT SCREEN WINDOW opener=$HOME/openers marker=$HOME/opened-$appearance
  local note='"Notes for **today**\n[site](https://example.com)"'
  mkdir -p "$opener"
  rm -f "$marker"
  for name in xdg-open gio x-www-browser sensible-browser firefox kde-open kde-open5 gnome-open; do
    printf '#!/bin/sh\necho "$0 $*" >>"%s"\n' "$marker" >"$opener/$name"
    chmod +x "$opener/$name"
  done
  export PATH="$opener:$PATH" BROWSER="$opener/xdg-open"
  # The column in its first-launch order (the calendar step puts its card
  # first), where the places above hold.
  restart_vantile '{"widgetOrder": ["systemStats", "shortcuts", "notes", "calendar", "recentCommands"], "widgetNotes": true}'
  tr '\0' '\n' <"/proc/$app/environ" | grep -q "^PATH=$opener:" || { echo "settings: the stand-ins are not on the program's PATH" >&2; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Both appearances run on one profile: back to the editor, empty.
  if [[ $(stored_value notesPreviewMode) == true ]]; then
    notes_click "${notes_toggle_at[@]}"
  fi
  notes_click "${notes_editor_at[@]}"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 'Notes for today'
  xdotool key ctrl+shift+Left
  notes_click "${notes_bold_at[@]}"
  xdotool key End Return
  xdotool type --delay 30 '[site](https://example.com)'
  sleep 0.3
  shoot notes-typed
  xdotool key super+s
  sleep 0.3
  shoot notes-saved-toast
  expect_note "$note"
  notes_click "${notes_toggle_at[@]}"
  shoot notes-preview
  notes_click "${notes_link_at[@]}"
  sleep 1.5
  shoot notes-link-clicked
  [[ ! -e $marker ]] || { echo "settings: the link opened: $(cat "$marker")" >&2; return 1; }
  restart_vantile
  expect_note "$note"
  [[ $(stored_value notesPreviewMode) == true ]] || { echo "settings: the preview was not kept" >&2; return 1; }
  shoot notes-after-restart
  notes_click "${notes_toggle_at[@]}"
  shoot notes-after-restart-editor
}

# Clicks at a place of the notes card (from the window's right edge, top).
notes_click() {
  xdotool mousemove $((WIDTH - $1)) "$2" click 1
  sleep 0.6
}

