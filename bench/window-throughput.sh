#!/usr/bin/env bash
# Output throughput in the window, beside st and xterm: three payloads written
# by a small program inside the terminal (bench/peers/throughput-writer.c),
# each ended by a cursor-position query whose reply the program waits for:
#   lines: many short lines scrolling;
#   dense: full screens written again and again, every cell with its own
#          256-colour foreground and background (vtebench's dense cells);
#   wide:  CJK, emoji and letters with combining marks.
# Each terminal runs under one Xvfb display: `vantile` of each build folder
# given (a fresh profile, as bench/window-idle.sh, the command typed into its
# active pane), st and xterm (started on the program). Prints MiB/s and the
# terminal process's own CPU time per MiB (utime + stime from /proc before
# the payload starts and after the reply), the median of ROUNDS rounds taken
# in turns.
#
#   bench/window-throughput.sh BUILD_DIR [BUILD_DIR ...]
#   MIB=16 ROUNDS=3 PAYLOADS="lines dense wide" PEERS="st xterm" PEER_SIZE=100x30
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} == --inside ]]; then
  shift
  work=$1
  shift
  hz=$(getconf CLK_TCK)
  ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
  wait_for() { # FILE SECONDS
    local i
    for ((i = 0; i < $2 * 100; ++i)); do [[ -e $1 ]] && return 0; sleep 0.01; done
    return 1
  }
  # run TERMINAL PAYLOAD: one measurement, "MiB/s ms-per-MiB size" on stdout.
  run() {
    local terminal=$1 payload=$2 dir pid home window
    dir=$(mktemp -d -p "$work")
    local command=("$work/writer" "$payload" "$MIB" "$dir")
    case $terminal in
    st) stterm -g "$PEER_SIZE" -e "${command[@]}" & pid=$! ;;
    xterm) xterm -geometry "$PEER_SIZE" -e "${command[@]}" & pid=$! ;;
    *)
      home=$(mktemp -d -p "$work")
      mkdir -p "$home/home" "$home/runtime" "$home/config/com.keldrin.vantile" && chmod 700 "$home/runtime"
      echo '{"hasLaunchedBefore": true}' >"$home/config/com.keldrin.vantile/defaults.json"
      HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
        XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime SHELL=/bin/bash "$terminal/vantile" &
      pid=$!
      window=
      for _ in $(seq 1 3000); do
        window=$(xdotool search --onlyvisible --name "^Vantile$" 2>/dev/null | head -n 1 || true)
        [[ -n $window ]] && break
        sleep 0.01
      done
      [[ -n $window ]] || { echo "window-throughput: no Vantile window" >&2; kill "$pid"; return 1; }
      sleep 4 # the shells' prompts
      xdotool windowfocus --sync "$window" 2>/dev/null || true
      xdotool type --delay 2 "${command[*]}"
      xdotool key Return
      ;;
    esac
    if ! wait_for "$dir/ready" 60; then
      echo "window-throughput: $terminal did not start the writer" >&2
      kill "$pid" 2>/dev/null || true
      return 1
    fi
    local before after
    before=$(ticks "$pid")
    touch "$dir/go"
    if ! wait_for "$dir/result" 900; then
      echo "window-throughput: $terminal never answered" >&2
      kill "$pid" 2>/dev/null || true
      return 1
    fi
    after=$(ticks "$pid")
    touch "$dir/quit"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    read -r bytes seconds size <"$dir/result"
    awk -v b="$bytes" -v s="$seconds" -v d=$((after - before)) -v hz="$hz" -v size="$size" \
      'BEGIN { m = b / 1048576; printf "%.1f %.1f %s\n", m / s, 1000 * d / hz / m, size }'
  }
  for ((round = 1; round <= ROUNDS; ++round)); do
    for payload in $PAYLOADS; do
      for terminal in "$@"; do
        if figures=$(run "$terminal" "$payload"); then
          echo "$terminal $payload $figures" >>"$work/figures"
        fi
      done
    done
  done
  exit 0
fi

[[ $# -ge 1 ]] || { echo "usage: bench/window-throughput.sh BUILD_DIR [BUILD_DIR ...]" >&2; exit 2; }
export MIB=${MIB:-16} ROUNDS=${ROUNDS:-3} PAYLOADS=${PAYLOADS:-"lines dense wide"}
# The peers' size in cells; Vantile's pane in a fresh window is 56x17.
export PEER_SIZE=${PEER_SIZE:-100x30}
builds=()
for build in "$@"; do
  build=$(realpath "$build")
  [[ -x $build/vantile ]] || { echo "missing $build/vantile: build it first" >&2; exit 1; }
  builds+=("$build")
done

need_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return
  echo "window-throughput: installing $1" >&2
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq "$1" >/dev/null; else sudo apt-get install -y -qq "$1" >/dev/null; fi
}
for package in xvfb xauth xdotool stterm xterm; do need_package "$package"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/writer" bench/peers/throughput-writer.c
: >"$work/figures"
peers=${PEERS-"st xterm"}
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$work" "${builds[@]}" $peers

echo "window throughput, $MIB MiB a payload, median of $ROUNDS rounds (MiB/s, terminal CPU ms per MiB, size)"
printf '%-40s %-6s %9s %11s %8s\n' terminal payload MiB/s "CPU ms/MiB" size
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
for terminal in "${builds[@]}" $peers; do
  for payload in $PAYLOADS; do
    rows=$(awk -v t="$terminal" -v p="$payload" '$1 == t && $2 == p' "$work/figures")
    rate=$(awk '{ print $3 }' <<<"$rows" | median)
    cpu=$(awk '{ print $4 }' <<<"$rows" | median)
    size=$(awk 'NF { s = $5 } END { print s ? s : "-" }' <<<"$rows")
    printf '%-40s %-6s %9s %11s %8s\n' "$terminal" "$payload" "$rate" "$cpu" "$size"
  done
done
