#!/usr/bin/env bash
# The main window at rest, beside xterm and st at rest, as seen from outside:
# `vantile` on a fresh profile under Xvfb (the default Grid 4 layout, the
# window given the keyboard focus, as the user has it), xterm and st each on
# bash, all in one X server.
#   bench/window-idle.sh BUILD_DIR [SECONDS]
# SETTLE (12 s by default: a blinking cursor stops after 10 s without output
# or keys) is the rest before measuring. Prints the time from start until the
# window is mapped (its first frame), then over SECONDS (20 by default), for
# each program: the CPU time of all its threads as a share of one core
# (/proc/PID/task/*/stat, and exactly from the scheduler's nanoseconds in
# /proc/PID/task/*/schedstat), its wake-ups a second (context switches of all its
# threads, /proc/PID/task/*/status), the pictures the X server showed of its
# window (bench/peers/frame-counter.c) and its resident memory; and for
# `vantile` the same per thread, so that a timer that still ticks shows whose
# it is.
#   DISPLAY_NUM=99 (the first X display number tried; a busy one is skipped)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window-support.sh
build=$(realpath "${1:?build dir}")
seconds=${2:-20}
app=$build/vantile
[[ -x $app ]] || { echo "missing $app: build it first" >&2; exit 1; }
need_packages xvfb xauth xdotool xterm stterm libx11-dev libxext-dev libxdamage-dev

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cc -O2 -o "$home/frame-counter" bench/peers/frame-counter.c -lX11 -lXext -lXdamage
fresh_profile "$home/vantile" steady
# DEFAULTS, a JSON object, replaces the profile's settings (say
# '{"hasLaunchedBefore": true, "widgetSystemStats": false}' for a window
# without the statistics card).
[[ -z ${DEFAULTS:-} ]] || printf '%s\n' "$DEFAULTS" >"$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"
uptime

xvfb-run -a -n "${DISPLAY_NUM:-99}" -s "-screen 0 1600x1000x24" bash -c '
  set -euo pipefail
  source bench/window-support.sh
  app=$0; seconds=$1; settle=$2; work=$3
  start=$(date +%s%N)
  SHELL=/bin/bash "$app" >/dev/null 2>&1 & pid=$!
  cd "$HOME"
  xterm -geometry 100x30+0+0 -e bash & xtermPid=$!
  stterm -g 100x30+0+0 -e bash & stPid=$!
  trap "kill $pid $xtermPid $stPid 2>/dev/null || true" EXIT
  window=$(wait_window "^Vantile$" "$pid") || { echo "window-idle: no window appeared" >&2; exit 1; }
  mapped=$(date +%s%N)
  printf "first frame (window mapped): %d ms\n" $(( (mapped - start) / 1000000 ))
  xtermWindow=$(wait_window . "$xtermPid"); stWindow=$(wait_window . "$stPid")
  xdotool windowraise "$window" windowfocus --sync "$window" 2>/dev/null || true
  sleep "$settle"
  # tasks PID: "TID TICKS SWITCHES NANOSECONDS NAME" per thread; the
  # nanoseconds on a CPU from schedstat weigh a rare short wake-up
  # that the 10 ms ticks round to 0 or 1.
  tasks() {
    local task
    for task in /proc/$1/task/*; do
      awk -v tid="${task##*/}" -v name="$(tr " " _ <"$task/comm" 2>/dev/null)" \
        "FILENAME ~ /\/stat\$/ { t = \$14 + \$15 } FILENAME ~ /schedstat\$/ { ns = \$1 } /ctxt_switches/ { s += \$2 }
         END { print tid, t, s, ns, name }" \
        "$task/stat" "$task/schedstat" "$task/status" 2>/dev/null || true
    done
  }
  for p in $pid $xtermPid $stPid; do tasks "$p" >"$work/before.$p"; done
  "$work/frame-counter" "$seconds" 1x1 "$window" "$xtermWindow" "$stWindow" >"$work/frames" & counter=$!
  sleep "$seconds"
  for p in $pid $xtermPid $stPid; do tasks "$p" >"$work/after.$p"; done
  wait $counter
  hz=$(getconf CLK_TCK)
  printf "over %d s at rest (threads alive at both ends):\n" "$seconds"
  printf "%-10s %9s %11s %12s %16s %8s\n" program "CPU %" "CPU % (ns)" "wake-ups/s" "X pictures/s" "RSS MiB"
  i=0
  for entry in "vantile $pid" "xterm $xtermPid" "st $stPid"; do
    set -- $entry
    pictures=$(awk -v i=$i "\$1 == i && \$2 == \"window\" { print \$3 }" "$work/frames")
    rss=$(awk "/^VmRSS/ { printf \"%.1f\", \$2 / 1024 }" /proc/$2/status)
    join "$work/before.$2" "$work/after.$2" | awk -v hz=$hz -v s=$seconds -v label=$1 -v pictures="$pictures" -v rss="$rss" \
      "{ t += \$6 - \$2; w += \$7 - \$3; ns += \$8 - \$4 }
       END { printf \"%-10s %9.3f %11.4f %12.1f %16.2f %8s\n\", label, 100 * t / hz / s, 100 * ns / 1e9 / s, w / s, pictures / s, rss }"
    i=$((i + 1))
  done
  echo "vantile by thread (CPU ticks of 1/$hz s, CPU ms, wake-ups a second):"
  join "$work/before.$pid" "$work/after.$pid" | awk -v s=$seconds \
    "{ printf \"  %-8s %-18s %5d %8.2f %8.1f\n\", \$1, \$5, \$6 - \$2, (\$8 - \$4) / 1e6, (\$7 - \$3) / s }" | sort -k5 -g -r
' "$app" "$seconds" "${SETTLE:-12}" "$home"
uptime
