#!/usr/bin/env bash
# Throughput of the output road: vantile-replay on three generated inputs (no
# pseudo-terminal, best of 3), then session_bench (real shells, memory, idle).
# Builds nothing: give it a Release build folder.
#
#   bench/output-road.sh [BUILD_DIR]     (default build-release)
set -euo pipefail

build=${1:-build-release}
replay=$build/vantile-replay
session_bench=$build/bench/session_bench
for program in "$replay" "$session_bench"; do
  [[ -x $program ]] || { echo "missing $program: build $build first" >&2; exit 1; }
done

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

echo "output road, $build"
printf '%-28s %10s %10s\n' "input" "MB" "MB/s"
for name in ascii coloured wide; do
  best=0
  for _ in 1 2 3; do
    rate=$("$replay" --bench "$inputs/$name" | awk '{ print $1 }')
    best=$(awk -v a="$rate" -v b="$best" 'BEGIN { print (a > b) ? a : b }')
  done
  size=$(stat -c %s "$inputs/$name")
  printf '%-28s %10.2f %10.1f\n' "replay $name (best of 3)" "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')" "$best"
done
echo
"$session_bench"
