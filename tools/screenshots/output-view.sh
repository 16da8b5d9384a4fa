#!/usr/bin/env bash
# Screenshots of the terminal output view over real shells, one window per
# shot in a private Xvfb display with a fresh HOME and XDG folders:
#   tools/screenshots/output-view.sh BUILD_DIR OUTDIR
# Shots: a prompt with ls --color, seq 1 5000, a line of CJK, emoji and
# combining marks, colours changing within a row, tab stops, vim and top on the
# alternate screen (dark and light) with the cursor on a character, man's
# reversed status line in the light appearance, a mouse selection kept
# after the release (its text, read back from the primary selection, beside
# it), and the overlay scroll indicator after a wheel scroll (thin) and under
# the pointer at the right edge (wide).
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/screenshot-env.sh"
begin_pane_scenario "$@"
# A plain, predictable prompt.
printf 'PS1="\\[\\e[32m\\]user@host\\[\\e[0m\\]:\\[\\e[34m\\]\\w\\[\\e[0m\\]\\$ "\n' >"$HOME/.bashrc"

# shot NAME DELAY CMD [ACTION]: ACTION "select" drags across a few lines and
# takes the picture a second after the release (the selection stays
# highlighted); "scroll" turns the wheel up in the middle of the rows,
# "scroll-edge" over the right edge, and takes the picture at once.
shot() {
  local name=$1 delay=$2 cmd=$3 select=${4:-}
  xvfb-run -a -s "-screen 0 1100x720x24" bash -c '
    set -euo pipefail
    "$0" --panes 1 --size 1000x640 --shell /bin/bash --run "$3" & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    source "$SCREENSHOT_LIB"
    window=$(wait_for_window "^vantile-pane$")
    xdotool windowmove "$window" 0 0
    sleep "$2"
    case $4 in
      select)
        xdotool mousemove 60 40 mousedown 1 mousemove 200 90 sleep 0.1 mousemove 130 124 sleep 0.3 mouseup 1 sleep 1
        # The selection is the primary selection too, for any program to paste.
        xclip -o -selection primary >"${1%.png}-primary.txt"
        ;;
      scroll) xdotool mousemove 500 300 click --repeat 15 --delay 20 4 sleep 0.2 ;;
      scroll-edge) xdotool mousemove 500 300 click --repeat 40 --delay 10 4 mousemove 986 300 sleep 0.4 ;;
    esac
    import -window "$window" "$1"
  ' "$pane" "$outdir/$name.png" "$delay" "$cmd" "$select"
  echo "output-view: $outdir/$name.png"
}

export VANTILE_APPEARANCE=dark
shot prompt-ls 2 'ls --color=always -la /etc | head -n 30; ls --color=always /usr/share | head -n 8'
shot seq 3 'seq 1 5000'
shot unicode 2 "printf '漢字テスト 中文 ok|😀👍🎉 ok|e\\u0301 a\\u0308 n\\u0303 ok|\\e[31mred\\e[0m \\e[42mgreen bg\\e[0m \\e[1;34mbold blue\\e[0m\\n'; printf '0123456789%.0s' {1..30}; echo"
shot colours-in-a-row 2 "printf '\\e[31mred\\e[32mgreen\\e[33myellow\\e[m\\n'; grep --color=always root /etc/passwd; printf '\\e[38;5;208m256\\e[38;2;80;200;120mtrue\\e[2mdim\\e[0m \\e[7minverse\\e[m\\n'"
shot tabs 2 "printf 'a\\tb\\tc|\\n12345678\\tX|\\n'; ls -C /usr/share | head -n 20"
# The cursor on the "e" of "line" in the second row.
shot vim 3 "printf 'first line\\nsecond line\\nthird\\n' > ~/t.txt; vim -u NONE -N +'normal 2G\$h' ~/t.txt"
VANTILE_APPEARANCE=light shot vim-light 3 'vim -u NONE -N /etc/services'
VANTILE_APPEARANCE=light shot man-light 3 'man ls'
shot top 3 'top'
shot selection 2 'seq 1 40 | paste -sd" "; ls --color=always /usr/share | head -n 20' select
shot scroll-indicator 3 'seq 1 5000' scroll
shot scroll-indicator-edge 3 'seq 1 5000' scroll-edge
VANTILE_APPEARANCE=light shot scroll-indicator-light 3 'seq 1 5000' scroll-edge
