#!/usr/bin/env bash
# Screenshots of the shell placeholders, dark and light, in a private Xvfb
# display with a fresh HOME and XDG folders:
#   tools/screenshots/placeholders.sh BUILD_DIR OUTDIR
# Three panes over one stand-in shell that takes a ticket as it starts: the
# first prints nothing and sleeps (the welcome screen), the second ends at
# once with no output (the full "Shell exited" screen), the third prints a
# few lines and ends (the banner under its output). Shots:
# placeholders-dark.png, placeholders-light.png; then the welcome screen
# alone in a tall pane: welcome-dark.png, welcome-light.png.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
mkdir -p "$HOME/Projects" "$HOME/Downloads"

shell=$home/stand-in-shell
cat >"$shell" <<'SH'
#!/bin/sh
tickets=${PLACEHOLDER_TICKETS:?}
n=0
for i in 1 2 3 4 5 6; do
  if mkdir "$tickets/$i" 2>/dev/null; then n=$i; break; fi
done
case $n in
  1|4) printf '\033]7;file://%s%s\007' "$(hostname)" "$HOME/Projects"; exec sleep 600 ;;
  2|5) exit 0 ;;
  *) printf 'building...\r\n'; printf 'done in 0.4 s\r\n'; sleep 0.3; exit 1 ;;
esac
SH
chmod +x "$shell"

# shoot NAME PANES SIZE APPEARANCE
shoot() {
  local tickets=$home/tickets-$1-$4
  mkdir -p "$tickets"
  PLACEHOLDER_TICKETS=$tickets VANTILE_APPEARANCE=$4 OUT=$outdir NAME=$1-$4 \
    xvfb-run -a -s "-screen 0 1500x900x24" bash -c '
    set -euo pipefail
    "$0" --panes "$2" --size "$3" --shell "$1" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane$")
    xdotool windowmove "$window" 0 0
    sleep 2.5
    import -window "$window" "$OUT/$NAME.png"
    echo "screenshot: $OUT/$NAME.png"
  ' "$pane" "$shell" "$2" "$3"
}

for appearance in dark light; do
  shoot placeholders 3 1400x860 "$appearance"
  shoot welcome 1 760x860 "$appearance"
done
