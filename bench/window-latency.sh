#!/usr/bin/env bash
# Keypress to pixel in real (Xvfb) windows, side by side with other terminals:
#   bench/window-latency.sh [ROUNDS] BUILD_DIR...
# Starts, in one X server, `vantile` (the main window on a fresh profile,
# Grid 4) and `vantile-pane --panes 4` of every build given, beside xterm and
# st; each shell prompts "$ " with a steady cursor. Round by round, for each
# window in turn, a small X11 tool (bench/peers/key-to-pixel.c) sends a key
# with XTest and polls the window's picture until it changes, then takes the
# character away with BackSpace. Prints the median, p90 and every sample in
# milliseconds. Give Release builds (ROUNDS defaults to 20).
# foot is Wayland-only: it cannot show a window under Xvfb and is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window-support.sh

rounds=20
if [[ ${1:-} =~ ^[0-9]+$ ]]; then rounds=$1; shift; fi
[[ $# -gt 0 ]] || set -- build-release
builds=()
for build in "$@"; do
  for program in vantile vantile-pane; do
    [[ -x $build/$program ]] || { echo "missing $build/$program: build it first" >&2; exit 1; }
  done
  builds+=("$(realpath "$build")")
done

need_packages xvfb xauth xdotool xterm stterm libx11-dev libxext-dev libxtst-dev
work=$(mktemp -d)
trap 'rm -rf "$work" 2>/dev/null || true' EXIT
cc -O2 -o "$work/key-to-pixel" bench/peers/key-to-pixel.c -lX11 -lXext -lXtst

xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  set -euo pipefail
  source bench/window-support.sh
  work=$1; rounds=$2; shift 2
  pids=(); labels=(); windows=()
  # The shells go with their terminals before the profiles are removed.
  trap "kill \${pids[*]} 2>/dev/null || true; sleep 0.5" EXIT
  # start LABEL PATTERN COMMAND...: each program on a profile of its own.
  start() {
    local label=$1 pattern=$2 dir=$work/profile${#pids[@]}; shift 2
    ( fresh_profile "$dir" steady; cd "$HOME"; SHELL=/bin/bash exec "$@" ) >/dev/null 2>&1 &
    pids+=($!)
    local window
    window=$(wait_window "$pattern" $!) || { echo "window-latency: $label showed no window" >&2; exit 1; }
    labels+=("$label"); windows+=("$window")
  }
  for build in "$@"; do
    # A build folder is named by its parent when the names would repeat
    # (two worktrees build-release each).
    name=$(basename "$build")
    [[ $(printf "%s\n" "$@" | xargs -n 1 basename | grep -cx "$name") -gt 1 ]] && name=$(basename "$(dirname "$build")")
    start "vantile ($name)" "^Vantile$" "$build/vantile"
    start "vantile-pane ($name)" "." "$build/vantile-pane" --panes 4 --size 1200x800 --shell /bin/bash
  done
  start "xterm $(xterm -version | grep -o "[0-9]*" | head -n 1)" "." xterm -geometry 100x30+0+0 -e bash
  start "st (stterm)" "." stterm -g 100x30+0+0 -e bash
  sleep 4 # every shell at its prompt
  "$work/key-to-pixel" "$rounds" "${windows[@]}" >"$work/samples"
  printf "keypress to pixel, %s rounds (ms)\n" "$rounds"
  printf "%-28s %8s %8s   %s\n" program median p90 samples
  for i in "${!labels[@]}"; do
    awk -v i="$i" "\$1 == i && \$2 != \"timeout\" { print \$2 }" "$work/samples" | sort -n >"$work/sorted"
    timeouts=$(awk -v i="$i" "\$1 == i && \$2 == \"timeout\"" "$work/samples" | wc -l)
    awk -v label="${labels[$i]}" -v timeouts="$timeouts" "
      { v[NR] = \$1; all = all sprintf(\" %.1f\", \$1) }
      END {
        if (NR == 0) { printf \"%-28s no samples\n\", label; exit }
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        r = int(0.9 * NR + 0.999); if (r < 1) r = 1
        printf \"%-28s %8.1f %8.1f  %s%s\n\", label, m, v[r], all, timeouts ? sprintf(\" (%d timed out)\", timeouts) : \"\"
      }" "$work/sorted"
  done
  echo "foot: not measured (Wayland only; no window under Xvfb)"
' _ "$work" "$rounds" "${builds[@]}"
