#!/usr/bin/env bash
# The main window at rest: `vantile` on a fresh profile under Xvfb, the
# default Grid 4 layout.
#   bench/window-idle.sh BUILD_DIR [SECONDS]
# The window is given the keyboard focus, as the user has it. SETTLE (3 s by
# default) is the rest before measuring; a blinking cursor stops after 10 s
# without output or keys, so SETTLE=12 measures the window at rest.
# Prints the time from start until the window is mapped (its first frame),
# and over SECONDS (10 by default) of rest: the CPU time the process takes as
# a share of one core, its wake-ups per second (context switches of all its
# threads), the repaints of its output views (from the log category
# "vantile.output.paint"; those larger than a cursor's cell apart), and its
# resident memory.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/window-support.sh
build=$(realpath "${1:?build dir}")
seconds=${2:-10}
app=$build/vantile
[[ -x $app ]] || { echo "missing $app: build it first" >&2; exit 1; }
need_packages xvfb xauth xdotool

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fresh_profile "$home"
# DEFAULTS, a JSON object, replaces the profile's settings (say
# '{"hasLaunchedBefore": true, "widgetSystemStats": false}' for a window
# without the statistics card).
[[ -z ${DEFAULTS:-} ]] || printf '%s\n' "$DEFAULTS" >"$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"

xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  set -euo pipefail
  source bench/window-support.sh
  app=$0; seconds=$1; paints=$2; settle=$3
  start=$(date +%s%N)
  QT_LOGGING_RULES="vantile.output.paint.debug=true" SHELL=/bin/bash "$app" 2>"$paints" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=$(wait_window "^Vantile$") || { echo "window-idle: no window appeared" >&2; exit 1; }
  mapped=$(date +%s%N)
  printf "first frame (window mapped): %d ms\n" $(( (mapped - start) / 1000000 ))
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  # Let start-up settle before measuring the idle window.
  sleep "$settle"
  ticks() { awk "{ print \$14 + \$15 }" /proc/$pid/stat; }
  switches() { cat /proc/$pid/task/*/status | awk "/ctxt_switches/ { n += \$2 } END { print n }"; }
  paintLines() { grep -c "paint" "$paints" || true; }
  hz=$(getconf CLK_TCK)
  before=$(ticks); switchesBefore=$(switches); paintsBefore=$(paintLines)
  sleep "$seconds"
  after=$(ticks); switchesAfter=$(switches); paintsAfter=$(paintLines)
  awk -v d=$((after - before)) -v hz=$hz -v s=$seconds \
    "BEGIN { printf \"idle CPU over %d s: %.2f %% of one core (%d ticks)\n\", s, 100 * d / hz / s, d }"
  awk -v d=$((switchesAfter - switchesBefore)) -v s=$seconds \
    "BEGIN { printf \"wake-ups: %.1f a second (context switches of every thread)\n\", d / s }"
  # A cursor cell is at most about 12 by 24 points, with a point around it.
  tail -n +$((paintsBefore + 1)) "$paints" | head -n $((paintsAfter - paintsBefore)) | awk -v s=$seconds "
    /paint/ { n++; if (match(\$0, /[0-9]+x[0-9]+/)) { split(substr(\$0, RSTART, RLENGTH), wh, \"x\");
              if (wh[1] > 16 || wh[2] > 28) big++ } }
    END { printf \"output view repaints: %.1f a second, %.1f a second larger than a cursor cell\n\", n / s, big / s }"
  awk "/^VmRSS/ { printf \"resident memory: %.1f MiB\n\", \$2 / 1024 }" /proc/$pid/status
' "$app" "$seconds" "$home/paints.log" "${SETTLE:-3}"
