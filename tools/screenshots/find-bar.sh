#!/usr/bin/env bash
# Screenshots of the find bar, the composition overlay and the two strips
# under the output, over real shells in a private Xvfb display:
#   tools/screenshots/find-bar.sh BUILD_DIR OUTDIR
# Two panes in the light and the dark appearance: the left one with its find
# bar open on a query (lines without it dimmed), the right one composing
# text; both with the shell strip and the status strip. Then the right
# shell ends (red dot, no shell strip) and a long directory is cut in the
# middle. Last, narrow panes (300 and 200 pt wide): the status strip drops its
# least important items and cuts the session's name with "…".
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
printf 'PS1="\\[\\e[32m\\]user@host\\[\\e[0m\\]:\\[\\e[34m\\]\\w\\[\\e[0m\\]\\$ "\n' >"$HOME/.bashrc"
mkdir -p "$HOME/projects/a-rather-long-project-name/with/nested/folders/inside"
export VANTILE_PANE_FIND=conf VANTILE_PANE_COMPOSE="にほんご"

for appearance in light dark; do
  VANTILE_APPEARANCE=$appearance xvfb-run -a -s "-screen 0 1200x700x24" bash -c '
    set -euo pipefail
    out=$1 tag=$2
    "$0" --panes 2 --size 1100x560 --shell /bin/bash \
      --run "cd; printf \"%s\\n\" app.conf readme.md nginx.conf notes.txt Makefile conf.d build.log" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane$")
    xdotool windowmove "$window" 0 0
    sleep 4
    import -window "$window" "$out/$tag-open.png"; echo "find-bar: $out/$tag-open.png"
    # The right pane: a long directory, then its shell ends.
    xdotool mousemove 830 250 click 1; sleep 0.3
    xdotool type --delay 5 "cd ~/projects/a-rather-long-project-name/with/nested/folders/inside"; xdotool key Return
    sleep 1
    import -window "$window" "$out/$tag-long-directory.png"; echo "find-bar: $out/$tag-long-directory.png"
    xdotool type --delay 5 "exit"; xdotool key Return
    sleep 1.2
    import -window "$window" "$out/$tag-exited.png"; echo "find-bar: $out/$tag-exited.png"
  ' "$pane" "$outdir" "$appearance"
done

unset VANTILE_PANE_FIND VANTILE_PANE_COMPOSE
for width in 600 400; do
  VANTILE_APPEARANCE=dark xvfb-run -a -s "-screen 0 1200x700x24" bash -c '
    set -euo pipefail
    out=$1 width=$2
    "$0" --panes 2 --size ${width}x400 --shell /bin/bash --run "cd /usr/share/doc" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane$")
    xdotool windowmove "$window" 0 0
    sleep 3
    import -window "$window" "$out/narrow-strips-$width.png"; echo "find-bar: $out/narrow-strips-$width.png"
  ' "$pane" "$outdir" "$width"
done
