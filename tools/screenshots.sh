#!/usr/bin/env bash
# Screenshots of our programs for looking at views: starts one under Xvfb with a
# fresh HOME and XDG folders, drives it with xdotool and saves PNGs.
#   tools/screenshots.sh SCENARIO OUTDIR [BUILD_DIR]    (BUILD_DIR default: build)
# Scenarios: gallery, output-view. A scenario is a function scenario_NAME run
# inside the display, finding the build in $build and writing into $out; or a
# script tools/screenshots/NAME.sh BUILD_DIR OUTDIR that starts its own displays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/screenshot-env.sh"

# Inside the display (the script runs itself there, as xvfb-run's shell would
# drop exported functions).
if [ "${1:-}" = --inside ]; then
  INSIDE=1
  shift
fi

usage() { echo "usage: tools/screenshots.sh SCENARIO OUTDIR [BUILD_DIR]  (scenarios: gallery, output-view)" >&2; exit 2; }
[ $# -ge 2 ] || usage
scenario=$1
out=$(realpath -m "$2")
build=$(realpath -m "${3:-$root/build}")

# Saves the whole screen as OUT/NAME.png.
shoot() {
  import -window root "$out/$1.png"
  echo "screenshot: $out/$1.png"
}

# Every symbol, the chip and the toast: dark first, then "A" switches to light.
scenario_gallery() {
  [ -x "$build/vantile-pane" ] || { echo "missing $build/vantile-pane: build it first" >&2; return 1; }
  VANTILE_APPEARANCE=dark "$build/vantile-pane" --gallery &
  local app=$!
  trap "kill $app 2>/dev/null || true" RETURN
  local window
  window=$(wait_for_window "^Vantile Pane$")
  sleep 1.5
  shoot gallery-dark
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers a
  sleep 1
  shoot gallery-light
}

if [ -z "${INSIDE:-}" ] && [ -x "$root/tools/screenshots/$scenario.sh" ]; then
  ensure_screenshot_tools
  exec "$root/tools/screenshots/$scenario.sh" "$build" "$out"
fi
declare -F "scenario_$scenario" >/dev/null || { echo "unknown scenario: $scenario" >&2; usage; }
if [ -n "${INSIDE:-}" ]; then
  "scenario_$scenario"
  exit
fi
ensure_screenshot_tools
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
use_private_xdg "$home" home

xvfb-run -a -s "-screen 0 1440x960x24" "$root/tools/screenshots.sh" --inside "$scenario" "$out" "$build"
