#!/usr/bin/env bash
# Output throughput in the window, beside st and xterm, as seen from outside:
# each payload is written by a small program inside the terminal
# (bench/peers/throughput-writer.c) and ended by a cursor-position query whose
# reply the program waits for:
#   dense:  80x24 frames after cursor home, every cell its own 256-colour pen
#           (the dense-cells payload of termbench and vtebench);
#   lines:  many short lines scrolling;
#   screen: full screens of the terminal's size, every cell its own pen with
#           bold, italic and underline;
#   wide:   CJK, emoji and letters with combining marks.
# Every terminal runs at each size of SIZES in cells under one Xvfb display:
# `vantile` of each build folder given (a fresh profile, the main window
# resized until its active pane has that size, the command typed into it),
# st and xterm (started on the program at that size). Prints MiB/s and the
# CPU time of every thread of the terminal's process per MiB, from the first
# byte written until the reply to the final query plus SETTLE seconds (what
# is still painted after the reply counts), the median of ROUNDS rounds taken
# in turns.
#
#   bench/window-throughput.sh BUILD_DIR [BUILD_DIR ...]
#   MIB=16 ROUNDS=3 PAYLOADS="dense lines wide" SIZES="100x40 56x17" SETTLE=1 PEERS="st xterm"
#   DISPLAY_NUM=99 (the first X display number tried; a busy one is skipped)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} == --inside ]]; then
  shift
  work=$1
  shift
  source bench/window-support.sh
  hz=$(getconf CLK_TCK)
  # Every thread's, the ended ones' included.
  ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
  wait_for() { # FILE SECONDS
    local i
    for ((i = 0; i < $2 * 100; ++i)); do [[ -e $1 ]] && return 0; sleep 0.01; done
    return 1
  }
  # run TERMINAL PAYLOAD COLSxROWS: one measurement, "MiB/s ms-per-MiB size"
  # on stdout.
  run() {
    local terminal=$1 payload=$2 size=$3 dir pid home window=
    dir=$(mktemp -d -p "$work")
    local command=("$work/writer" "$payload" "$MIB" "$dir")
    case $terminal in
    st) stterm -g "$size+0+0" -e "${command[@]}" & pid=$! ;;
    xterm) xterm -geometry "$size+0+0" -e "${command[@]}" & pid=$! ;;
    *)
      home=$(mktemp -d -p "$work")
      (fresh_profile "$home"; SHELL=/bin/bash exec "$terminal/vantile") >/dev/null 2>&1 &
      pid=$!
      window=$(wait_window "^Vantile$" "$pid") || { echo "window-throughput: no Vantile window" >&2; kill "$pid"; return 1; }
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
    if [[ -n $window ]] && ! fit_window "$window" "$dir/size" "$size"; then
      echo "window-throughput: $terminal could not be sized to $size (has $(cat "$dir/size"))" >&2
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
    sleep "$SETTLE"
    after=$(ticks "$pid")
    touch "$dir/quit"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    read -r bytes seconds shown <"$dir/result"
    awk -v b="$bytes" -v s="$seconds" -v d=$((after - before)) -v hz="$hz" -v size="$shown" \
      'BEGIN { m = b / 1048576; printf "%.1f %.1f %s\n", m / s, 1000 * d / hz / m, size }'
  }
  for ((round = 1; round <= ROUNDS; ++round)); do
    for size in $SIZES; do
      for payload in $PAYLOADS; do
        for terminal in "$@"; do
          if figures=$(run "$terminal" "$payload" "$size"); then
            echo "$terminal $payload $size $figures" >>"$work/figures"
          fi
        done
      done
    done
  done
  exit 0
fi

[[ $# -ge 1 ]] || { echo "usage: bench/window-throughput.sh BUILD_DIR [BUILD_DIR ...]" >&2; exit 2; }
export MIB=${MIB:-16} ROUNDS=${ROUNDS:-3} PAYLOADS=${PAYLOADS:-"dense lines wide"}
export SIZES=${SIZES:-"100x40 56x17"} SETTLE=${SETTLE:-1}
builds=()
for build in "$@"; do
  build=$(realpath "$build")
  [[ -x $build/vantile ]] || { echo "missing $build/vantile: build it first" >&2; exit 1; }
  builds+=("$build")
done

source bench/window-support.sh
need_packages xvfb xauth xdotool stterm xterm

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/writer" bench/peers/throughput-writer.c
: >"$work/figures"
peers=${PEERS-"st xterm"}
uptime
# shellcheck disable=SC2086
xvfb-run -a -n "${DISPLAY_NUM:-99}" -s "-screen 0 3000x2000x24" "$0" --inside "$work" "${builds[@]}" $peers

echo "window throughput, $MIB MiB a payload, median of $ROUNDS rounds (MiB/s; CPU ms per MiB, every thread, until the reply + ${SETTLE} s)"
uptime
printf '%-40s %-7s %-7s %9s %11s %8s\n' terminal payload size MiB/s "CPU ms/MiB" shown
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
for size in $SIZES; do
  for payload in $PAYLOADS; do
    for terminal in "${builds[@]}" $peers; do
      rows=$(awk -v t="$terminal" -v p="$payload" -v z="$size" '$1 == t && $2 == p && $3 == z' "$work/figures")
      rate=$(awk '{ print $4 }' <<<"$rows" | median)
      cpu=$(awk '{ print $5 }' <<<"$rows" | median)
      shown=$(awk 'NF { s = $6 } END { print s ? s : "-" }' <<<"$rows")
      printf '%-40s %-7s %-7s %9s %11s %8s\n' "$terminal" "$payload" "$size" "$rate" "$cpu" "$shown"
    done
  done
done
