#!/usr/bin/env bash
# A full-screen program redrawing its alternate screen in colour 60 times a
# second (bench/ScreenRedraw.cpp), frames counted as the X server shows them
# (bench/peers/frame-counter.c: pictures that differ from the one before, per
# pane), beside st and xterm, every window WIDTHxHEIGHT pixels (1000x700):
#   bench/window-frames.sh BUILD_DIR [ROUNDS]
# Rows: `vantile` (the main window on a fresh profile with one pane, the
# command typed into it); `vantile-pane --panes 4` (four pane views over
# real shells, the command typed into each; counted per quarter of the
# window, which is where each pane sits); st and xterm started on the
# program. Each window is alone on the display while it is measured, the
# programs taken in turns round by round; a round counts COUNTED_SECONDS (6) after a
# start of 3 s. Prints the median round's frames a second (the window's, and
# for four panes the slowest and the median pane's) and the load.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window-support.sh
build=$(realpath "${1:?build dir}")
rounds=${2:-3}
for program in vantile vantile-pane bench/screen_redraw; do
  [[ -x $build/$program ]] || { echo "missing $build/$program: build it first" >&2; exit 1; }
done
need_packages xvfb xauth xdotool xterm stterm libx11-dev libxext-dev libxdamage-dev
work=$(mktemp -d)
trap 'rm -rf "$work" 2>/dev/null || true' EXIT
cc -O2 -o "$work/frame-counter" bench/peers/frame-counter.c -lX11 -lXext -lXdamage
export WIDTH=${WIDTH:-1000} HEIGHT=${HEIGHT:-700} SECONDS_COUNTED=${COUNTED_SECONDS:-6}
uptime

xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  set -euo pipefail
  source bench/window-support.sh
  work=$1; build=$2; rounds=$3
  redraw="$build/bench/screen_redraw 30"
  # measure LABEL GRID: counts the window of the program just started as $pid.
  measure() {
    local label=$1 grid=$2 window
    window=$(wait_window "$3" "$pid") || { echo "window-frames: $label showed no window" >&2; return 1; }
    xdotool windowsize "$window" "$WIDTH" "$HEIGHT"
    if [[ -n ${typed:-} ]]; then
      sleep 4
      xdotool windowfocus --sync "$window" 2>/dev/null || true
      xdotool type --delay 2 "$redraw"
      xdotool key Return
    fi
    sleep 3
    "$work/frame-counter" "$SECONDS_COUNTED" "$grid" "$window" >"$work/counted"
    local w panes
    w=$(awk -v s="$SECONDS_COUNTED" "\$2 == \"window\" { print \$3 / s }" "$work/counted")
    panes=$(awk -v s="$SECONDS_COUNTED" "\$2 != \"window\" { print \$3 / s }" "$work/counted" | sort -g |
      awk "{ v[NR] = \$1 } END { printf \"%.1f|%.1f\", v[1], v[int((NR + 1) / 2)] }")
    printf "%s|%.1f|%s\n" "$label" "$w" "$panes" >>"$work/figures"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  }
  for ((round = 1; round <= rounds; ++round)); do
    ( fresh_profile "$work/p$round" steady; one_pane_layout; cd "$HOME"; SHELL=/bin/bash exec "$build/vantile" ) >/dev/null 2>&1 &
    pid=$!; typed=1 measure "vantile, 1 pane" 1x1 "^Vantile$"
    ( fresh_profile "$work/q$round" steady; cd "$HOME"; exec "$build/vantile-pane" --panes 4 --size "${WIDTH}x${HEIGHT}" \
        --shell /bin/bash --run "$redraw" ) >/dev/null 2>&1 &
    pid=$!; sleep 4; typed= measure "vantile-pane, 4 panes" 2x2 .
    stterm -g 100x30+0+0 -e $redraw & pid=$!; typed= measure "st" 1x1 .
    xterm -geometry 100x30+0+0 -e $redraw & pid=$!; typed= measure "xterm" 1x1 .
  done
' _ "$work" "$build" "$rounds"

echo "60 Hz full-screen redraw, frames a second on the X server (median of $rounds rounds of ${SECONDS_COUNTED} s)"
printf "%-24s %8s %12s %12s\n" program window "slowest pane" "median pane"
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
for label in "vantile, 1 pane" "vantile-pane, 4 panes" st xterm; do
  rows=$(awk -F'|' -v l="$label" '$1 == l' "$work/figures")
  printf "%-24s %8s %12s %12s\n" "$label" "$(cut -d'|' -f2 <<<"$rows" | median)" "$(cut -d'|' -f3 <<<"$rows" | median)" \
    "$(cut -d'|' -f4 <<<"$rows" | median)"
done
uptime
