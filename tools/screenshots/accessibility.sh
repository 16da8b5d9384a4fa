#!/usr/bin/env bash
# The accessibility tree of two panes over real shells, as a Linux screen
# reader reads it over AT-SPI, in a private Xvfb display and D-Bus session:
#   tools/screenshots/accessibility.sh BUILD_DIR OUTDIR
# The first pane scrolled back (its "Scroll to Bottom" capsule shown) with its
# find bar open; the keyboard in the second. Writes OUTDIR/accessibility.txt
# and a screenshot of the same moment; installs python3-pyatspi and
# at-spi2-core when missing.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
ensure_screenshot_tools
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || [[ ! -x /usr/libexec/at-spi-bus-launcher ]]; then
  sudo=; [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get install -y python3-pyatspi at-spi2-core
fi
printf 'PS1="user@host:\\w\\$ "\n' >"$HOME/.bashrc"
dump=$(realpath "$(dirname "$0")/accessibility-dump.py")

VANTILE_APPEARANCE=dark VANTILE_PANE_FIND=line xvfb-run -a -s "-screen 0 1200x700x24" dbus-run-session -- bash -c '
  set -euo pipefail
  pane=$1 out=$2 dump=$3
  /usr/libexec/at-spi-bus-launcher --launch-immediately & bus=$!
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  "$pane" --panes 2 --size 1100x560 --shell /bin/bash --run "seq -f \"line %g\" 1 300" & app=$!
  trap "kill $app $bus 2>/dev/null || true" EXIT
  source "$SCREENSHOT_LIB"
  window=$(wait_for_window "^vantile-pane$")
  xdotool windowmove "$window" 0 0
  sleep 4
  xdotool mousemove 300 250 click --repeat 10 --delay 20 4
  xdotool mousemove 830 250 click 1
  sleep 1
  import -window "$window" "$out/accessibility.png"; echo "accessibility: $out/accessibility.png"
  /usr/bin/python3 "$dump" vantile >"$out/accessibility.txt"
  echo "accessibility: $out/accessibility.txt"
' bash "$pane" "$outdir" "$dump"
