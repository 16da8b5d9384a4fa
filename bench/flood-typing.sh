#!/usr/bin/env bash
# A quiet pane beside flooding ones, in a real (Xvfb) window:
#   bench/flood-typing.sh [BUILD_DIR]
# For N = 4 and 16 panes running `yes` beside one quiet pane: keys typed into
# the quiet pane, each timed from the moment it is posted to the pane's input
# view until its echo is painted; then Ctrl-C into each flooding pane, timed
# until its prompt is painted again; the process's resident memory over time,
# and per flooding pane above the same window with every pane idle.
# The echo is timed to its paint inside the program, which is earlier than
# the X server shows it; bench/window-latency.sh times keys to pixels.
set -euo pipefail
build=$(realpath "${1:-build-release}")
pane=$build/vantile-pane
[[ -x $pane ]] || { echo "build vantile-pane first" >&2; exit 1; }
if ! command -v xvfb-run >/dev/null; then
  apt-get install -y xvfb xauth >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'PS1="$ "\n' >"$HOME/.bashrc"

# run PANES CMD: the probe's three lines, or "no result".
run() {
  xvfb-run -a -s "-screen 0 1700x1000x24" "$pane" --panes "$1" --size 1600x960 --shell /bin/bash \
    --quiet 1 ${2:+--run "$2"} --probe-typing 60 --quit-after 90 2>/dev/null | grep -E '^(typing|ctrl-c|rss)' \
    || echo "no result"
}

for n in 4 16; do
  panes=$((n + 1))
  echo "== 1 quiet pane beside $n panes of yes"
  idle=$(run "$panes" "" | sed -n 's/^rss_mb start [0-9.]* peak \([0-9.]*\).*/\1/p')
  result=$(run "$panes" yes)
  echo "$result"
  peak=$(sed -n 's/^rss_mb start [0-9.]* peak \([0-9.]*\).*/\1/p' <<<"$result")
  if [[ -n $idle && -n $peak ]]; then
    awk -v i="$idle" -v p="$peak" -v n="$n" \
      'BEGIN { printf "idle window peak %.1f MB; above it per flooding pane %.1f MB\n", i, (p - i) / n }'
  fi
done
