#!/usr/bin/env bash
# Screenshots of the program itself in a private Xvfb display with a fresh
# HOME and XDG folders:
#   tools/screenshots/app-menus.sh BUILD_DIR OUTDIR
# Shots: the window at launch, each menu opened, Super+T (a pane added),
# Super+W (one closed), Super+Up and Super+Down (the pane above, then below active), and Super+Q with
# running shells (the quit alert). Then the dark appearance: the window with
# its File menu open, and the settings window.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/screenshot-env.sh"
begin_app_scenario "$@"

xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  source "$1/scripts/lib/screenshot-env.sh"
  out=$2
  open_vantile_window "$3"
  sleep 2
  shoot() { import -window root "$out/$1.png"; echo "app-menus: $out/$1.png"; }
  shoot launch
  # The menu bar titles, left to right, at these x positions (one line high).
  x=14
  for name in vantile file view terminal layout help; do
    case $name in
      vantile) w=58 ;; file) w=36 ;; view) w=42 ;; terminal) w=66 ;; layout) w=58 ;; help) w=42 ;;
    esac
    xdotool mousemove $((x)) 12 click 1
    sleep 0.6
    shoot "menu-$name"
    xdotool key Escape
    sleep 0.3
    x=$((x + w))
  done
  xdotool mousemove 600 500 click 1
  xdotool key super+t; sleep 1; shoot super-t-adds-a-pane
  xdotool key super+w; sleep 1; shoot super-w-closes-one
  xdotool key super+Up; sleep 1; shoot super-up-moves-above
  xdotool key super+Down; sleep 1; shoot super-down-moves-below
  xdotool key super+q; sleep 1.5; shoot quit-alert
  xdotool key Escape; sleep 0.5
' bash "$root" "$outdir" "$build"

# The dark appearance: the menu bar, an open menu and the settings window
# follow it (light titles and items on dark).
VANTILE_APPEARANCE=dark xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  source "$1/scripts/lib/screenshot-env.sh"
  out=$2
  open_vantile_window "$3"
  sleep 2
  shoot() { import -window root "$out/$1.png"; echo "app-menus: $out/$1.png"; }
  xdotool mousemove 76 12 click 1
  sleep 0.6
  shoot dark-menu-file
  xdotool key Escape; sleep 0.3
  xdotool mousemove 600 500 click 1
  xdotool key super+comma; sleep 1; shoot dark-settings
  xdotool key Escape; sleep 0.3
' bash "$root" "$outdir" "$build"
