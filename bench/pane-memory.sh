#!/usr/bin/env bash
# Resident memory of vantile-pane with every pane past its 1000-line cap of
# 80-column coloured lines, for 1 and for 16 panes, and the cost per pane.
#   bench/pane-memory.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
pane=$build/vantile-pane
[[ -x $pane ]] || { echo "missing $pane: build it first" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
: >"$HOME/.bashrc"

# 1200 lines of 80 coloured columns, a colour change every 8 cells.
fill='seq 1 1200 | awk '\''{ s = ""; for (i = 0; i < 10; i++) s = s sprintf("\033[3%dm%08d", (NR + i) % 8, NR); print s "\033[0m" }'\'''

rss() {
  local panes=$1
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    "$0" --panes "$1" --size 1500x950 --shell /bin/bash --run "$2" & app=$!
    sleep 8
    grep VmRSS /proc/$app/status | awk "{ print \$2 }"
    kill $app
    wait $app 2>/dev/null || true
  ' "$pane" "$panes" "$fill"
}

one=$(rss 1)
sixteen=$(rss 16)
echo "panes 1: ${one} KiB resident"
echo "panes 16: ${sixteen} KiB resident"
awk -v a="$one" -v b="$sixteen" 'BEGIN { printf "per added pane: %.0f KiB (%.2f MiB)\n", (b - a) / 15, (b - a) / 15 / 1024 }'
