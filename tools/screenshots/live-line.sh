#!/usr/bin/env bash
# Screenshots of the live line, the cursor and the scroll lock over real
# shells in a private Xvfb display:
#   tools/screenshots/live-line.sh BUILD_DIR OUTDIR
# Per shell (bash, and zsh when installed): a command longer than the pane
# (it wraps, the cursor follows), the cursor moved by arrow keys, each cursor
# shape from printf '\e[N q', seq 1 3000 then the wheel up (the capsule) and
# the capsule clicked, vim entered and left.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
printf 'PS1="\\[\\e[32m\\]user@host\\[\\e[0m\\]:\\[\\e[34m\\]\\w\\[\\e[0m\\]\\$ "\n' >"$HOME/.bashrc"
printf 'PROMPT="%%F{green}user@host%%f:%%F{blue}%%~%%f%%# "\n' >"$HOME/.zshrc"
export VANTILE_APPEARANCE=dark

session() {
  local shell=$1 tag=$2
  xvfb-run -a -s "-screen 0 800x520x24" bash -c '
    set -euo pipefail
    out=$1 tag=$2
    "$0" --panes 1 --size 700x460 --shell "$3" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane$")
    xdotool windowmove "$window" 0 0
    sleep 2
    xdotool mousemove 300 200 click 1
    snap() { sleep "${2:-0.6}"; import -window "$window" "$out/$tag-$1.png"; echo "live-line: $out/$tag-$1.png"; }
    type() { xdotool type --delay 5 "$1"; }
    type "echo this command is longer than the pane is wide so the live line wraps onto more rows and the cursor follows it to the end"
    snap wrapped
    xdotool key --delay 30 Left Left Left Left Left Left Left Left Left Left Home Right Right Right
    snap arrows
    xdotool key ctrl+c
    for n in 1 2 3 4 5 6; do
      type "printf '"'"'\\e[$n q'"'"'; echo shape $n"; xdotool key Return
      snap "shape$n" 0.8
    done
    type "printf '"'"'\\e[0 q'"'"'; seq 1 3000"; xdotool key Return
    sleep 2
    for _ in 1 2 3 4 5; do xdotool click 4; sleep 0.05; done
    snap capsule
    # The capsule sits in the bottom-right corner.
    xdotool mousemove 620 430 click 1
    snap bottom 1
    type "vim -u NONE -N /etc/services"; xdotool key Return
    snap vim 1.5
    xdotool key Escape; type ":q"; xdotool key Return
    snap after-vim 1
  ' "$pane" "$outdir" "$tag" "$shell"
}

session /bin/bash bash
if command -v zsh >/dev/null; then session "$(command -v zsh)" zsh; fi
