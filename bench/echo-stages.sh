#!/usr/bin/env bash
# Where a keystroke's echo spends its time, Vantile beside xterm:
#   bench/echo-stages.sh [ROUNDS] [BUILD_DIR]
# Starts, in one X server, `vantile` of BUILD_DIR (the main window, one
# pane, bash without the integration) and xterm, each WIDTHxHEIGHT pixels;
# then types ROUNDS keys into each with bench/peers/key-to-pixel.c while
# `perf trace` records the system calls of the X server, both terminals and
# their shells. bench/echo-stages.py reads the trace into stages, from the X
# server's read of the key to the terminal's write of the picture that shows
# its echo. Tracing slows every system call: compare the stages side by side,
# not with bench/window-latency.sh. Needs perf and the right to trace (root,
# or kernel.perf_event_paranoid at most 1).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window-support.sh

rounds=20
if [[ ${1:-} =~ ^[0-9]+$ ]]; then rounds=$1; shift; fi
build=$(realpath "${1:-build-release}")
[[ -x $build/vantile ]] || { echo "missing $build/vantile: build it first" >&2; exit 1; }
command -v perf >/dev/null || need_packages linux-perf
need_packages xvfb xauth xdotool xterm libx11-dev libxext-dev libxtst-dev
work=$(mktemp -d)
trap 'rm -rf "$work" 2>/dev/null || true' EXIT
cc -O2 -o "$work/key-to-pixel" bench/peers/key-to-pixel.c -lX11 -lXext -lXtst
ln -s /bin/bash "$work/bash-plain"
export WIDTH=${WIDTH:-1000} HEIGHT=${HEIGHT:-700}

xvfb-run -a -n "${DISPLAY_NUM:-99}" -s "-screen 0 1600x1000x24" bash -c '
  set -euo pipefail
  source bench/window-support.sh
  work=$1; rounds=$2; build=$3
  pids=(); windows=()
  trap "kill \${pids[*]} 2>/dev/null || true; sleep 0.5" EXIT
  start() {
    local pattern=$1 shell=$2 panes=$3 dir=$work/profile${#pids[@]}; shift 3
    ( fresh_profile "$dir" steady "$shell"; [[ $panes != 1 ]] || one_pane_layout; cd "$HOME"; SHELL=$shell exec "$@" ) >/dev/null 2>&1 &
    pids+=($!)
    local window
    window=$(wait_window "$pattern" $!) || { echo "echo-stages: no window for $*" >&2; exit 1; }
    xdotool windowsize "$window" "$WIDTH" "$HEIGHT"
    windows+=("$window")
  }
  start "^Vantile$" "$work/bash-plain" 1 "$build/vantile"
  start "." /bin/bash 0 xterm -geometry 100x30+0+0 -e bash
  sleep 4 # both shells at their prompts
  # tids PID...: the thread ids of the processes, comma-separated.
  tids() { local p; for p in "$@"; do ls "/proc/$p/task"; done | paste -sd, -; }
  vantileShell=$(pgrep -P "${pids[0]}" | head -n 1); xtermShell=$(pgrep -P "${pids[1]}" | head -n 1)
  traced="${pids[0]},${pids[1]},$vantileShell,$xtermShell,$(pgrep -d, -x Xvfb)"
  perf trace -p "$traced" -o "$work/trace" -e "read,write,writev,recvmsg,sendmsg" &
  tracer=$!
  sleep 2
  "$work/key-to-pixel" "$rounds" "${windows[@]}" >/dev/null
  sleep 0.3
  kill -INT $tracer; wait $tracer || true
  python3 bench/echo-stages.py "$work/trace" "vantile=$(tids "${pids[0]}"):$(tids "$vantileShell")" \
    "xterm=$(tids "${pids[1]}"):$(tids "$xtermShell")"
' _ "$work" "$rounds" "$build"
