#!/usr/bin/env bash
# Screenshots of the window chrome (title strip, status bar, sidebar stand-ins)
# over a real application store, each in a private Xvfb display with a fresh
# HOME and XDG folders:
#   tools/screenshots/chrome.sh BUILD_DIR OUTDIR
# Shots, in the dark and the light appearance: the window as it opens, after a
# click on the accent button, with the transparency control opened, and with
# the left sidebar toggled off.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"

# shot APPEARANCE: one window, four pictures; the controls' centres come from
# the window itself (--geometry-out), so the clicks land whatever the layout.
shot() {
  local appearance=$1
  VANTILE_APPEARANCE=$appearance xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -euo pipefail
    pane=$0 out=$1 appearance=$2 geometry=$3
    "$pane" --chrome --size 1200x720 --geometry-out "$geometry" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    for _ in $(seq 1 100); do
      window=$(xdotool search --sync --onlyvisible --name "^vantile-pane$" 2>/dev/null | head -n 1 || true)
      [[ -n $window && -s $geometry ]] && break
      sleep 0.1
    done
    [[ -n ${window:-} ]] || { echo "chrome: no window appeared" >&2; exit 1; }
    xdotool windowmove "$window" 0 0
    sleep 1
    at() { awk -v n="$1" "\$1 == n { print \$2, \$3 }" "$geometry"; }
    click() { read -r x y < <(at "$1"); xdotool mousemove --window "$window" "$x" "$y" click 1; }
    import -window "$window" "$out/chrome-$appearance-open.png"
    click accent; sleep 0.4
    import -window "$window" "$out/chrome-$appearance-accent-clicked.png"
    click transparency; sleep 0.4
    import -window "$window" "$out/chrome-$appearance-transparency-open.png"
    click left-toggle; sleep 0.4
    xdotool mousemove --window "$window" 600 400
    sleep 0.3
    import -window "$window" "$out/chrome-$appearance-left-sidebar-hidden.png"
  ' "$pane" "$outdir" "$appearance" "$home/geometry-$appearance"
  echo "chrome: $outdir/chrome-$appearance-*.png"
}

shot dark
shot light
