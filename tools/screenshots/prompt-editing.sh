#!/usr/bin/env bash
# Screenshots of a shell's line editor redrawing in place, over real shells
# in a private Xvfb display:
#   tools/screenshots/prompt-editing.sh BUILD_DIR OUTDIR
# Per shell (bash, and zsh when installed): Ctrl-R searching the history and
# the command it ran, Tab listing completions then walking them (zsh's menu)
# and the command run, and two lines pasted at once and run.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
command -v xclip >/dev/null || "$(dirname "$0")/../../scripts/setup-deps.sh" --screenshots
printf 'PS1="\\[\\e[32m\\]user@host\\[\\e[0m\\]:\\[\\e[34m\\]\\w\\[\\e[0m\\]\\$ "\n' >"$HOME/.bashrc"
printf 'PROMPT="%%F{green}user@host%%f:%%F{blue}%%~%%f%%# "\nautoload -Uz compinit && compinit -u\n' >"$HOME/.zshrc"
# Each rc ends by leaving a file behind: keys typed before the shell reads
# them would be echoed by the terminal, not edited (zsh's compinit is slow).
for rc in .bashrc .zshrc; do printf ': >"$HOME/.shell-ready"\n' >>"$HOME/$rc"; done
export VANTILE_APPEARANCE=dark

session() {
  local shell=$1 tag=$2
  rm -f "$HOME/.shell-ready"
  xvfb-run -a -s "-screen 0 800x520x24" bash -c '
    set -euo pipefail
    out=$1 tag=$2
    "$0" --panes 1 --size 700x460 --shell "$3" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane$")
    xdotool windowmove "$window" 0 0
    for _ in $(seq 1 300); do [ -e "$HOME/.shell-ready" ] && break; sleep 0.1; done
    [ -e "$HOME/.shell-ready" ] || { echo "prompt-editing: $3 never read its rc" >&2; exit 1; }
    sleep 1
    xdotool mousemove 300 200 click 1
    snap() { sleep "${2:-0.8}"; import -window "$window" "$out/$tag-$1.png"; echo "prompt-editing: $out/$tag-$1.png"; }
    type() { xdotool type --delay 20 "$1"; }
    type "echo alpha-history"; xdotool key Return
    sleep 0.5
    xdotool key ctrl+r; type "alp"
    snap search
    xdotool key Return
    snap searched
    type "ls /usr/l"; xdotool key Tab; sleep 0.3; xdotool key Tab
    snap completion-list
    xdotool key Tab
    snap completion-menu
    xdotool key Return
    snap completed
    printf "echo one\necho two" | xclip -selection clipboard
    xdotool key ctrl+shift+v
    snap pasted
    xdotool key Return
    snap paste-ran
  ' "$pane" "$outdir" "$tag" "$shell"
}

session /bin/bash bash
if command -v zsh >/dev/null; then session "$(command -v zsh)" zsh; fi
