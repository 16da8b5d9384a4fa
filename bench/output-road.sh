#!/usr/bin/env bash
# The output road side by side with its peers, in one table. Five generated
# inputs of about 10 MB, each figure the median of 3 runs:
#   - in memory: vantile-replay --bench (16 KiB chunks) of every build given,
#     libvterm's screen layer fed the same bytes, and the first build over it;
#   - through a real pseudo-terminal in raw mode, `cat` of the input: our
#     session (session_bench cat, timed from the first chunk until every line
#     is committed, styled and published), tmux in a detached 80x24 pane (timed
#     until it answers a cursor-position request sent after the input), and a
#     bare reader that only reads the master in 16 KiB reads (the limit);
#   - CPU seconds per MB: every thread of our process, and the tmux server.
# Below the table, memory per committed line at a 10,000-line cap beside
# tmux's per history line, both filled with the same 20,000 plain lines.
#
# Builds nothing of ours: give it Release build folders. Several folders put
# their replay figures side by side (a build before and after a change); the
# pseudo-terminal, CPU and memory figures are the first folder's.
# libvterm-dev and tmux are benchmark peers only, installed when missing and
# never linked into Vantile.
#
#   bench/output-road.sh [BUILD_DIR ...]     (default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."

builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=(build-release)
for build in "${builds[@]}"; do
  for program in "$build/vantile-replay" "$build/bench/session_bench"; do
    [[ -x $program ]] || { echo "missing $program: build $build first" >&2; exit 1; }
  done
done

need_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return
  echo "output-road: installing $1 (benchmark peer)" >&2
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq "$1" >/dev/null; else sudo apt-get install -y -qq "$1" >/dev/null; fi
}
need_package libvterm-dev
need_package tmux

inputs=$(mktemp -d)
socket="vantile-road-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$inputs"
}
trap cleanup EXIT

# splitmix64 from seed 42, about 10 MB each. Lines end in \r\n, the bytes a
# terminal gets from a cooked pseudo-terminal: in raw mode every reader
# below then sees exactly what the replay and libvterm are fed.
python3 - "$inputs" <<'EOF'
import sys

MASK = (1 << 64) - 1

class Random:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

SEED = 42
SIZE = 10_000_000
END = b"\r\n"
ALPHABET = (b"the quick brown fox jumps over the lazy dog 0123456789 "
            b"PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS -_./:=+,;()[]{}")
DOUBLED = ALPHABET + ALPHABET

def slice_(offset, length):
    start = offset % len(ALPHABET)
    return DOUBLED[start:start + length]

def lines(make_line):
    random, out, size = Random(SEED), [], 0
    while size < SIZE:
        line = make_line(random) + END
        out.append(line)
        size += len(line)
    return b"".join(out)

# Plain lines of 5 to 75 characters.
def ascii_line(random):
    r = random.next()
    return slice_(r >> 8, 5 + r % 71)

# `ls --color` style: a colour for every short word.
COLOURS = [b"01;34", b"01;32", b"01;36", b"00;33", b"01;31", b"35"]

def coloured_line(random):
    parts = []
    for _ in range(2 + random.next() % 7):
        r = random.next()
        parts.append(b"\x1b[" + COLOURS[r % 6] + b"m" + slice_(r >> 16, 2 + (r >> 8) % 7) + b"\x1b[0m  ")
    return b"".join(parts)

# CJK, emoji (with modifiers and joiners) and combining marks.
TOKENS = [t.encode() for t in [
    "\u4E2D\u6587", "\u65E5\u672C\u8A9E", "\uD55C\uAD6D\uC5B4",
    "\u6F22\u5B57\u30C6\u30AD\u30B9\u30C8", "\U0001F600", "\U0001F44D\U0001F3FD",
    "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F389", "e\u0301",
    "a\u0308", "n\u0303", "o\u0302\u0323",
    "ok",
]]

def wide_line(random):
    count = 3 + random.next() % 10
    bits, parts = 0, []
    for i in range(count):
        if i % 4 == 0:
            bits = random.next()
        parts.append(TOKENS[((bits >> (16 * (i % 4))) & 0xFFFF) % len(TOKENS)])
    return b" ".join(parts)

# Lines of exactly 2000 characters (25 rows each at 80 columns).
def long_line(random):
    line = b""
    while len(line) < 2000:
        r = random.next()
        line += slice_(r >> 8, 20 + r % 91)
    return line[:2000]

# A bar redrawn 50 times with \r before its line ends, as pip, cargo, curl
# and apt draw them; a third of them coloured.
def progress_line(random):
    r = random.next()
    label = slice_(r >> 8, 8 + r % 13)
    kind = (r >> 40) % 3
    frames = []
    for step in range(1, 51):
        done = step * 30 // 50
        if kind == 0:  # cargo
            bar = b"=" * done + (b">" if done < 30 else b"") + b" " * (29 - done if done < 30 else 0)
            frames.append(b"    Building [" + bar + b"] " + str(step).encode() + b"/50: " + label)
        elif kind == 1:  # coloured
            bar = b"#" * done + b"-" * (30 - done)
            frames.append(b"\x1b[1;32m" + label + b"\x1b[0m \x1b[36m[" + bar + b"]\x1b[0m \x1b[33m"
                          + str(step * 2).encode() + b"%\x1b[0m")
        else:  # pip / tqdm
            bar = "\u2588".encode() * done + b" " * (30 - done)
            frames.append(str(step * 2).rjust(3).encode() + b"%|" + bar + b"| " + str(step).encode()
                          + b"/50 [00:0" + str(step % 10).encode() + b"<00:01, " + str(10 + step).encode()
                          + b".5it/s]")
    return b"\r".join(frames)

folder = sys.argv[1]
for name, make in (("ascii", ascii_line), ("coloured", coloured_line), ("wide", wide_line),
                   ("long", long_line), ("progress", progress_line)):
    with open(f"{folder}/{name}", "wb") as file:
        file.write(lines(make))
EOF
names=(ascii coloured wide long progress)
# The memory figures: the first 20,000 plain lines fill a 10,000-line cap twice.
head -n 20000 "$inputs/ascii" >"$inputs/ascii-20k"

vterm="$inputs/vterm-screen"
reader="$inputs/pty-reader"
cc -O2 -o "$vterm" bench/peers/vterm-screen.c -lvterm
cc -O2 -o "$reader" bench/peers/pty-reader.c -lutil
session_bench="${builds[0]}/bench/session_bench"

# tmux: one private server a run, a detached 80x24 pane whose script turns
# the terminal raw and waits on a fifo; the clock runs from releasing it to
# the pane reading tmux's answer to the cursor-position request sent after
# the input (tmux answers only once it has parsed every byte before it).
# `tmux_run FILE HISTORY` prints: MB/s, server CPU s/MB, server RSS growth in
# bytes, history lines.
cat >"$inputs/pane.sh" <<'EOF'
stty raw -echo
echo ready >"$2/ready"
read -r _ <"$2/go"
cat "$1"
printf '\033[6n'
IFS= read -r -t 60 -d R _
echo done >"$2/done"
exec sleep 100000
EOF
ticks=$(getconf CLK_TCK)
tmux_run() {
  local file=$1 history=$2 fifos="$inputs/fifos" pid cpu0 cpu1 rss0 rss1 t0 t1 lines
  rm -rf "$fifos" && mkdir "$fifos" && mkfifo "$fifos/ready" "$fifos/go" "$fifos/done"
  tmux -L "$socket" -f /dev/null start-server \; set -g history-limit "$history" \; \
    new-session -d -x 80 -y 24 "bash '$inputs/pane.sh' '$file' '$fifos'"
  read -r _ <"$fifos/ready"
  pid=$(tmux -L "$socket" display-message -p '#{pid}')
  rss0=$(awk '/^VmRSS/ { print $2 * 1024 }' "/proc/$pid/status")
  cpu0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  t0=$EPOCHREALTIME
  echo go >"$fifos/go"
  read -r _ <"$fifos/done"
  t1=$EPOCHREALTIME
  cpu1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  rss1=$(awk '/^VmRSS/ { print $2 * 1024 }' "/proc/$pid/status")
  lines=$(tmux -L "$socket" display-message -p '#{history_size}')
  tmux -L "$socket" kill-server
  awk -v size="$(stat -c %s "$file")" -v t0="$t0" -v t1="$t1" -v c0="$cpu0" -v c1="$cpu1" -v hz="$ticks" \
    -v r0="$rss0" -v r1="$rss1" -v lines="$lines" \
    'BEGIN { mb = size / 1e6; printf "%.1f %.4f %d %d\n", mb / (t1 - t0), (c1 - c0) / hz / mb, r1 - r0, lines }'
}

# The median of three runs of a command, field by field of its first line:
# `median3 FIELDS COMMAND...` prints the median of each numbered field.
median3() {
  local fields=$1 runs=()
  shift
  for _ in 1 2 3; do runs+=("$("$@" | head -n 1)"); done
  local field
  for field in $fields; do
    printf '%s\n' "${runs[@]}" | awk -v f="$field" '{ print $f }' | sort -g | sed -n 2p
  done | paste -sd ' '
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

header1=$(printf '%-9s %6s' "" "")
header2=$(printf '%-9s %6s' "input" "MB")
memory_columns=-1  # the leading space is the separator
for build in "${builds[@]}"; do
  width=$((${#build} > 9 ? ${#build} : 9))
  header2+=$(printf " %${width}s" "$build")
  memory_columns=$((memory_columns + width + 1))
done
header2+=$(printf ' %9s %6s' "libvterm" "ratio")
memory_columns=$((memory_columns + 17))
header2+=$(printf ' │ %7s %7s %7s %9s %10s │ %7s %7s %9s' "ours" "tmux" "limit" "ours/tmux" "ours/limit" \
  "ours" "tmux" "tmux/ours")
header1+=$(printf " %-${memory_columns}s │ %-44s │ %s" "in memory, MB/s" "through a pseudo-terminal, MB/s" \
  "CPU s per MB")
echo "output road, median of 3 (${builds[0]} for the pseudo-terminal and CPU columns)"
echo "$header1"
echo "$header2"
for name in "${names[@]}"; do
  file="$inputs/$name"
  row=$(printf '%-9s %6.2f' "$name" "$(awk -v s="$(stat -c %s "$file")" 'BEGIN { print s / 1e6 }')")
  first=""
  for build in "${builds[@]}"; do
    width=$((${#build} > 9 ? ${#build} : 9))
    rate=$(median3 1 "$build/vantile-replay" --bench "$file")
    [[ -n $first ]] || first=$rate
    row+=$(printf " %${width}.1f" "$rate")
  done
  peer=$(median3 1 "$vterm" "$file")
  row+=$(printf ' %9.1f %5.1fx' "$peer" "$(ratio "$first" "$peer")")

  read -r ours ours_cpu < <(median3 "1 3" "$session_bench" cat "$file")
  read -r tmux tmux_cpu < <(median3 "1 2" tmux_run "$file" 1000)
  limit=$(median3 1 "$reader" "$file")
  row+=$(printf ' │ %7.1f %7.1f %7.1f %8sx %9sx │ %7.4f %7.4f %8sx' "$ours" "$tmux" "$limit" \
    "$(ratio "$ours" "$tmux")" "$(ratio "$ours" "$limit")" "$ours_cpu" "$tmux_cpu" "$(ratio "$tmux_cpu" "$ours_cpu")")
  echo "$row"
done
echo "(ratio: the first build over libvterm; limit: a bare reader of the same pseudo-terminal;"
echo " tmux/ours CPU: above 1 means we spend less CPU per MB than the tmux server)"
echo

# Memory at a 10,000-line cap, both filled with the same plain lines.
# session_bench prints "N lines: HEAP heap bytes a line, BEYOND beyond its TEXT bytes of text, RSS resident".
read -r heap beyond text resident < <("$session_bench" lines "$inputs/ascii-20k" 10000 | awk '{ print $3, $8, $11, $15 }')
read -r _ _ tmux_rss tmux_lines < <(tmux_run "$inputs/ascii-20k" 10000)
echo "memory per committed line at a 10,000-line cap (20,000 plain lines of about $text bytes):"
printf '  ours: %s heap bytes (%s beyond the raw text), %s resident; tmux: %s resident per history line (%s lines)\n' \
  "$heap" "$beyond" "$resident" "$(awk -v r="$tmux_rss" -v l="$tmux_lines" 'BEGIN { printf "%.0f", r / l }')" \
  "$tmux_lines"
