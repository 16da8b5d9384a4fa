#!/usr/bin/env python3
"""Writes what tmux shows for each recorded shell session, as the expectation
the replay test compares our model with (NAME.json beside NAME.in).

    oracle.py FIXTURE_DIR [--cols N] [--rows N]

For every moment in NAME.frames (a byte offset a line) tmux is fed the
recording up to there in a fresh detached pane, then asked for its rows:
  "rows"   every row of its history and screen, trailing blanks cut, down to
           the last row drawn or the cursor's row;
  "lines"  the same with wrapped rows joined, as the committed lines of a
           line-based view hold them;
  "cursor" the cursor's row in "rows" and its column.
tmux is a test-authoring tool here only; the test itself runs without it.
"""

import argparse
import glob
import json
import os
import subprocess
import tempfile
import time

PANE = """stty raw -echo
cat "$1"
printf '\\033[6n'
IFS= read -r -t 10 -d R _
touch "$1.done"
exec sleep 1000
"""


def tmux(socket, *args):
    return subprocess.run(["tmux", "-L", socket, *args], check=True, capture_output=True, text=True).stdout


def trimmed(rows, keep):
    rows = [r.rstrip(" ") for r in rows]
    while len(rows) > keep and rows[-1] == "":
        rows.pop()
    return rows


def shown(data, cols, rows, work):
    path = os.path.join(work, "prefix")
    with open(path, "wb") as f:
        f.write(data)
    script = os.path.join(work, "pane.sh")
    with open(script, "w") as f:
        f.write(PANE)
    # A socket of its own for each frame: a server still going away from the
    # last frame would refuse the new session.
    shown.count = getattr(shown, "count", 0) + 1
    socket = f"vantile-oracle-{os.getpid()}-{shown.count}"
    # tmux keeps a cleared screen's rows in its history, and so do we.
    config = os.path.join(work, "tmux.conf")
    with open(config, "w") as f:
        f.write("set -g scroll-on-clear on\n")
    tmux(socket, "-f", config, "new-session", "-d", "-x", str(cols), "-y", str(rows), f"bash {script} {path} 2>/dev/null")
    try:
        for _ in range(200):
            if os.path.exists(path + ".done"):
                break
            time.sleep(0.02)
        else:
            raise SystemExit("tmux did not answer")
        os.remove(path + ".done")
        x, y, history = (int(v) for v in tmux(socket, "display", "-p", "#{cursor_x} #{cursor_y} #{history_size}").split())
        physical = tmux(socket, "capture-pane", "-p", "-S", "-", "-E", "-").split("\n")[: history + rows]
        joined = tmux(socket, "capture-pane", "-p", "-J", "-S", "-", "-E", "-").split("\n")
        cursor_row = history + y
        # The joined line holding the cursor: rows joined before it.
        wrapped_rows = tmux(socket, "capture-pane", "-p", "-J", "-S", "-", "-E", str(y)).split("\n")
        cursor_line = len([r for r in wrapped_rows if r is not None]) - 2
        return {
            "rows": trimmed(physical, cursor_row + 1),
            "lines": trimmed(joined, cursor_line + 1),
            "cursor": [cursor_row, x],
        }
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fixtures")
    parser.add_argument("--cols", type=int, default=80)
    parser.add_argument("--rows", type=int, default=24)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        for recording in sorted(glob.glob(os.path.join(args.fixtures, "*.in"))):
            stem = recording[:-3]
            data = open(recording, "rb").read()
            offsets = [int(line) for line in open(stem + ".frames") if line.strip()]
            frames = []
            for offset in offsets:
                frame = shown(data[:offset], args.cols, args.rows, work)
                frame["offset"] = offset
                frames.append(frame)
            with open(stem + ".json", "w") as f:
                json.dump({"cols": args.cols, "rows": args.rows, "frames": frames}, f, indent=1)
                f.write("\n")
            print(os.path.basename(stem), len(frames), "frames")


if __name__ == "__main__":
    main()
