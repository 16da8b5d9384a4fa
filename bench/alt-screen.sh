#!/usr/bin/env bash
# The alternate-screen grid beside libvterm's screen layer, in one table.
# Three streams of about 10 MB, written by our driver so that this script and
# the Google Benchmark (screen_buffer_bench) time the same bytes:
#   - dense 80x24 and 120x40: whole redraws, cursor home and then every cell
#     with its own 256-colour foreground and background, bold, italic and
#     underline, as a TUI repaints;
#   - scroll 80x24: plain lines of 5 to 75 characters scrolling through the
#     screen into a 500-row scrollback (libvterm keeps the same history).
# The grid alone (our driver), the whole session road (vantile-replay --bench
# of the same bytes after an alternate-screen switch) and libvterm each read
# the file in 16 KiB reads; each figure is the best of 3 runs in MB/s, the
# ratios ours over libvterm's. Aims: 2x on dense redraws,
# 5x on scrolling. Below the table, the heap a grid takes per cell.
#
# Builds nothing of ours: give it a Release build folder. libvterm-dev is a
# benchmark peer only, installed when missing and never linked into Vantile.
#
#   bench/alt-screen.sh [BUILD_DIR]     (default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-release}
driver="$build/bench/screen_buffer_driver"
replay="$build/vantile-replay"
[[ -x $driver ]] || { echo "missing $driver: cmake --build $build --target screen_buffer_driver" >&2; exit 1; }
[[ -x $replay ]] || { echo "missing $replay: cmake --build $build --target vantile-replay" >&2; exit 1; }

need_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return
  echo "alt-screen: installing $1 (benchmark peer)" >&2
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq "$1" >/dev/null; else sudo apt-get install -y -qq "$1" >/dev/null; fi
}
need_package libvterm-dev

inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
vterm="$inputs/vterm-screen"
cc -O2 -o "$vterm" bench/peers/vterm-screen.c -lvterm

# The best (highest) MB/s of three runs each of the grid, the replay and
# libvterm, taken in turns so that all see the same moments of a shared
# machine. Each program prints "N MB/s ...". Prints: grid replay libvterm.
best3() {
  local file=$1 cols=$2 rows=$3 ours=() road=() peer=()
  printf '\033[?1049h' | cat - "$file" >"$file.alt"
  for _ in 1 2 3; do
    ours+=("$("$driver" run "$file" "$cols" "$rows" | awk '{ print $1 }')")
    road+=("$("$replay" --bench --cols "$cols" --rows "$rows" "$file.alt" | awk '{ print $1 }')")
    peer+=("$("$vterm" "$file" "$cols" "$rows" 500 | awk '{ print $1 }')")
  done
  local best='sort -g | tail -n 1'
  echo "$(printf '%s\n' "${ours[@]}" | eval "$best") $(printf '%s\n' "${road[@]}" | eval "$best")" \
    "$(printf '%s\n' "${peer[@]}" | eval "$best")"
}

echo "alternate-screen grid and session road vs libvterm's screen layer, best of 3, 16 KiB reads"
printf '%-8s %8s %6s %9s %9s %9s %7s %7s %6s\n' stream size MB grid replay libvterm grid/vt road/vt aim
for run in "dense 80 24 2" "dense 120 40 2" "scroll 80 24 5"; do
  read -r kind cols rows aim <<<"$run"
  file="$inputs/$kind-${cols}x$rows"
  "$driver" generate "$kind" "$cols" "$rows" 10000000 "$file"
  read -r ours road peer < <(best3 "$file" "$cols" "$rows")
  printf '%-8s %8s %6.2f %9.1f %9.1f %9.1f %6.1fx %6.1fx %5sx\n' "$kind" "${cols}x$rows" \
    "$(awk -v s="$(stat -c %s "$file")" 'BEGIN { print s / 1e6 }')" "$ours" "$road" "$peer" \
    "$(awk -v a="$ours" -v b="$peer" 'BEGIN { print (b > 0) ? a / b : 0 }')" \
    "$(awk -v a="$road" -v b="$peer" 'BEGIN { print (b > 0) ? a / b : 0 }')" "$aim"
done
echo
echo "memory, plain text in the default pen:"
"$driver" memory 80 24
"$driver" memory 120 40
