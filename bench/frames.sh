#!/usr/bin/env bash
# Frame times of vantile-pane in a real (Xvfb) window:
#   bench/frames.sh BUILD_DIR
# For 1, 4 and 16 panes: cat of an 8 MB file of short coloured lines in
# every pane, and a full-screen program redrawing its
# alternate screen in colour 60 times a second; then four idle panes over
# 10 s. Each line: frames, fps, median and p99 frame time (update request to
# end of paint and flush), CPU seconds and peak resident memory; then the
# frames shown in each whole second from 3 s to the end less 3 s (the median
# second), by the window and by each pane (the pane that showed fewest, the
# median pane): a full-screen program at 60 Hz should show close to 60 in
# every pane; and the longest busy stretch (frames less than 250 ms apart:
# the flood) with its rate and 99th-percentile frame time.
# These are frames the program paints, counted inside it; what the X server
# shows, beside st and xterm, is bench/window-frames.sh.
set -euo pipefail
build=$(realpath "${1:?build dir}")
pane=$build/vantile-pane
redraw=$build/bench/screen_redraw
[[ -x $pane && -x $redraw ]] || { echo "build vantile-pane and screen_redraw first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'PS1="$ "\n' >"$HOME/.bashrc"

# 8 MB of short coloured lines.
flood=$work/flood.txt
awk 'BEGIN { srand(7); while (n < 8388608) { c = 31 + int(rand() * 7);
  line = sprintf("\033[%dm%06d\033[0m some output %d \033[1;%dmok\033[0m", c, i, int(rand() * 100000), 31 + (i % 7));
  print line; n += length(line) + 1; i++ } }' >"$flood"
echo "flood file: $(du -m "$flood" | cut -f1) MB, $(wc -l <"$flood") lines"
if [[ -x $build/vantile-replay ]]; then
  echo "vantile-replay --bench on the same file:"; "$build/vantile-replay" --bench "$flood" 2>&1 | tail -n 3 || true
fi

# run LABEL PANES SECONDS CMD: CMD typed into every pane (empty: idle).
run() {
  local label=$1 panes=$2 seconds=$3 cmd=$4
  local result
  result=$(xvfb-run -a -s "-screen 0 1300x900x24" "$pane" --panes "$panes" --size 1200x800 --shell /bin/bash \
    ${cmd:+--run "$cmd"} --frames --quit-after "$seconds" 2>/dev/null | grep -E '^(frames|steady|busy)' || echo "no result")
  printf '%-34s %s\n' "$label" "${result//$'\n'/$'\n'                                   }"
}

for n in 1 4 16; do
  run "cat 8 MB, every pane, $n panes" "$n" 15 "cat $flood"
  run "full-screen redraw 60/s, $n panes" "$n" 10 "$redraw 8"
done
run "idle, 4 panes, 10 s" 4 12 ""
