#!/usr/bin/env bash
# Throughput of the output road: vantile-replay on three generated inputs (no
# pseudo-terminal, best of 3) beside libvterm's screen layer fed the same
# bytes, then session_bench (real shells, memory, idle) of the first build.
# Builds nothing of ours: give it Release build folders. Several folders put
# their figures side by side (for example a build before and after a change).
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

# libvterm is a benchmark peer only: installed here, never linked into Vantile.
if ! dpkg-query -W -f='${Status}' libvterm-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "output-road: installing libvterm-dev (benchmark peer)" >&2
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq libvterm-dev >/dev/null; else sudo apt-get install -y -qq libvterm-dev >/dev/null; fi
fi

inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT

# The same bytes as session_bench makes: splitmix64 from seed 42, 8 MiB each.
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
SIZE = 8 << 20
ALPHABET = (b"the quick brown fox jumps over the lazy dog 0123456789 "
            b"PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS -_./:=+,;()[]{}")
DOUBLED = ALPHABET + ALPHABET

def slice_(offset, length):
    start = offset % len(ALPHABET)
    return DOUBLED[start:start + length]

def ascii_lines():
    random, out, size = Random(SEED), [], 0
    while size < SIZE:
        r = random.next()
        line = slice_(r >> 8, 5 + r % 71) + b"\n"
        out.append(line)
        size += len(line)
    return b"".join(out)

def coloured_lines():
    colours = [b"01;34", b"01;32", b"01;36", b"00;33", b"01;31", b"35"]
    random, out, size = Random(SEED), [], 0
    while size < SIZE:
        parts = []
        for _ in range(2 + random.next() % 7):
            r = random.next()
            parts.append(b"\x1b[" + colours[r % 6] + b"m" + slice_(r >> 16, 2 + (r >> 8) % 7) + b"\x1b[0m  ")
        line = b"".join(parts) + b"\n"
        out.append(line)
        size += len(line)
    return b"".join(out)

def wide_lines():
    tokens = [t.encode() for t in [
        "\u4E2D\u6587", "\u65E5\u672C\u8A9E", "\uD55C\uAD6D\uC5B4",
        "\u6F22\u5B57\u30C6\u30AD\u30B9\u30C8", "\U0001F600", "\U0001F44D\U0001F3FD",
        "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F389", "e\u0301",
        "a\u0308", "n\u0303", "o\u0302\u0323",
        "ok",
    ]]
    random, out, size = Random(SEED), [], 0
    while size < SIZE:
        count = 3 + random.next() % 10
        bits, parts = 0, []
        for i in range(count):
            if i % 4 == 0:
                bits = random.next()
            parts.append(tokens[((bits >> (16 * (i % 4))) & 0xFFFF) % len(tokens)])
        line = b" ".join(parts) + b"\n"
        out.append(line)
        size += len(line)
    return b"".join(out)

folder = sys.argv[1]
for name, make in (("ascii", ascii_lines), ("coloured", coloured_lines), ("wide", wide_lines)):
    with open(f"{folder}/{name}", "wb") as file:
        file.write(make())
EOF

vterm="$inputs/vterm-screen"
cc -O2 -o "$vterm" bench/peers/vterm-screen.c -lvterm

best_of_3() {
  local best=0 rate
  for _ in 1 2 3; do
    rate=$("$@" | awk '{ print $1 }')
    best=$(awk -v a="$rate" -v b="$best" 'BEGIN { print (a > b) ? a : b }')
  done
  echo "$best"
}

echo "output road in memory, MB/s, best of 3"
header=$(printf '%-10s %8s' "input" "MB")
for build in "${builds[@]}"; do header+=$(printf ' %18s' "$build"); done
header+=$(printf ' %12s %8s' "libvterm" "ratio")
echo "$header"
for name in ascii coloured wide; do
  size=$(stat -c %s "$inputs/$name")
  row=$(printf '%-10s %8.2f' "$name" "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')")
  first=""
  for build in "${builds[@]}"; do
    rate=$(best_of_3 "$build/vantile-replay" --bench "$inputs/$name")
    [[ -n $first ]] || first=$rate
    row+=$(printf ' %18.1f' "$rate")
  done
  peer=$(best_of_3 "$vterm" "$inputs/$name")
  row+=$(printf ' %12.1f %7.1fx' "$peer" "$(awk -v a="$first" -v b="$peer" 'BEGIN { print a / b }')")
  echo "$row"
done
echo "(ratio: the first build over libvterm)"
echo
"${builds[0]}/bench/session_bench"
