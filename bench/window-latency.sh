#!/usr/bin/env bash
# Keypress to pixel in real (Xvfb) windows, side by side with other terminals:
#   bench/window-latency.sh [ROUNDS] BUILD_DIR...
# Starts, in one X server, `vantile` of every build given four times (the
# main window on a fresh profile: Grid 4 and a single pane, each with the
# shell integration and with bash under another name, which gets none),
# xterm and st; each shell prompts "$ " with a steady cursor, and every
# window is WIDTHxHEIGHT pixels (1000x700 by default). Each window is found
# by its own process. Round by round, for each window in turn, a small X11
# tool (bench/peers/key-to-pixel.c) sends a key with XTest and polls the
# window's picture on the X server until it changes, then takes the character
# away with BackSpace. Prints the median, p90, their ratios to xterm's and
# every sample in milliseconds. Give Release builds (ROUNDS defaults to 20).
# Two rows show the floor of any terminal built on Qt: a small Qt program
# (bench/peers/qt-echo-floor.cpp) that reads its shell on the main thread and
# draws one line, as a bare window painted at once and as one widget.
# foot is Wayland-only: it cannot show a window under Xvfb and is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window-support.sh

rounds=20
if [[ ${1:-} =~ ^[0-9]+$ ]]; then rounds=$1; shift; fi
[[ $# -gt 0 ]] || set -- build-release
builds=()
for build in "$@"; do
  [[ -x $build/vantile ]] || { echo "missing $build/vantile: build it first" >&2; exit 1; }
  builds+=("$(realpath "$build")")
done

need_packages xvfb xauth xdotool xterm stterm libx11-dev libxext-dev libxtst-dev
work=$(mktemp -d)
trap 'rm -rf "$work" 2>/dev/null || true' EXIT
cc -O2 -o "$work/key-to-pixel" bench/peers/key-to-pixel.c -lX11 -lXext -lXtst
# shellcheck disable=SC2046 # pkg-config gives one flag a word
c++ -O2 -std=c++20 -fPIC -o "$work/qt-echo-floor" bench/peers/qt-echo-floor.cpp $(pkg-config --cflags --libs Qt6Widgets) -lutil
# The integration knows bash by its name.
ln -s /bin/bash "$work/bash-plain"
export WIDTH=${WIDTH:-1000} HEIGHT=${HEIGHT:-700}
uptime

xvfb-run -a -n "${DISPLAY_NUM:-99}" -s "-screen 0 1600x1000x24" bash -c '
  set -euo pipefail
  source bench/window-support.sh
  work=$1; rounds=$2; shift 2
  pids=(); labels=(); windows=()
  # The shells go with their terminals before the profiles are removed.
  trap "kill \${pids[*]} 2>/dev/null || true; sleep 0.5" EXIT
  # start LABEL PATTERN SHELL PANES COMMAND...: each program on a profile of
  # its own, at the same size.
  start() {
    local label=$1 pattern=$2 shell=$3 panes=$4 dir=$work/profile${#pids[@]}; shift 4
    ( fresh_profile "$dir" steady "$shell"; [[ $panes != 1 ]] || one_pane_layout; cd "$HOME"; SHELL=$shell exec "$@" ) >/dev/null 2>&1 &
    pids+=($!)
    local window
    window=$(wait_window "$pattern" $!) || { echo "window-latency: $label showed no window" >&2; exit 1; }
    xdotool windowsize "$window" "$WIDTH" "$HEIGHT"
    labels+=("$label"); windows+=("$window")
  }
  for build in "$@"; do
    # A build folder is named by its parent when the names would repeat
    # (two worktrees build-release each).
    name=$(basename "$build")
    [[ $(printf "%s\n" "$@" | xargs -n 1 basename | grep -cx "$name") -gt 1 ]] && name=$(basename "$(dirname "$build")")
    for panes in 4 1; do
      start "vantile $name, $panes, integr." "^Vantile$" /bin/bash $panes "$build/vantile"
      start "vantile $name, $panes, plain" "^Vantile$" "$work/bash-plain" $panes "$build/vantile"
    done
  done
  start "Qt floor, bare window" "^qt-echo-floor$" /bin/bash 0 "$work/qt-echo-floor"
  start "Qt floor, one widget" "^qt-echo-floor$" /bin/bash 0 "$work/qt-echo-floor" --widget
  start "xterm $(xterm -version | grep -o "[0-9]*" | head -n 1)" "." /bin/bash 0 xterm -geometry 100x30+0+0 -e bash
  start "st (stterm)" "." /bin/bash 0 stterm -g 100x30+0+0 -e bash
  sleep 4 # every shell at its prompt
  "$work/key-to-pixel" "$rounds" "${windows[@]}" >"$work/samples"
  printf "keypress to pixel, %s rounds (ms)\n" "$rounds"
  # stats INDEX: "MEDIAN P90 COUNT TIMEOUTS SAMPLES..." of one window.
  stats() {
    awk -v i="$1" "\$1 == i && \$2 != \"timeout\" { print \$2 }" "$work/samples" | sort -n | awk -v timeouts="$(awk -v i="$1" "\$1 == i && \$2 == \"timeout\"" "$work/samples" | wc -l)" "
      { v[NR] = \$1; all = all sprintf(\" %.1f\", \$1) }
      END {
        if (NR == 0) { print \"- - 0\", timeouts; exit }
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        r = int(0.9 * NR + 0.999); if (r < 1) r = 1
        print m, v[r], NR, timeouts, all
      }"
  }
  xtermIndex=$((${#labels[@]} - 2))
  read -r xtermMedian xtermP90 _ < <(stats "$xtermIndex")
  printf "%-30s %7s %7s %7s %7s   %s\n" program median p90 "/xterm" "/xterm" samples
  for i in "${!labels[@]}"; do
    stats "$i" | awk -v label="${labels[$i]}" -v xm="$xtermMedian" -v xp="$xtermP90" "
      \$3 == 0 { printf \"%-30s no samples\n\", label; next }
      { rest = \"\"; for (k = 5; k <= NF; ++k) rest = rest \" \" \$k
        printf \"%-30s %7.1f %7.1f %6.2fx %6.2fx  %s%s\n\", label, \$1, \$2, (xm > 0 ? \$1 / xm : 0), (xp > 0 ? \$2 / xp : 0), rest,
               \$4 ? sprintf(\" (%d timed out)\", \$4) : \"\" }"
  done
  echo "foot: not measured (Wayland only; no window under Xvfb)"
' _ "$work" "$rounds" "${builds[@]}"
uptime
