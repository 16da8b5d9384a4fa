#!/usr/bin/env python3
"""A program in tmux, resized between steps, against vantile-replay fed the
same bytes with the same resizes: prints, after each resize and at the end,
whether the lines (the scrollback and the screen, wrapped at the width of
the moment) and the cursor read alike.

  scripts/resize-oracle.py [--build DIR] [--cols N] [--rows N] [--show]
                           -- COMMAND STEP...

COMMAND runs in a tmux pane (TERM=xterm-256color) of COLSxROWS. Each STEP is
`keys:TEXT` (typed as it stands), `key:NAME` (a tmux key name: Enter, C-u,
Up), `sleep:SECONDS` or `resize:COLSxROWS`. The pane's bytes are recorded
with pipe-pane; before each resize the output is let settle, and the bytes
so far go to the replay as one read, then the resize
(`{"resize":[cols,rows]}`, see docs/tools.md).

  scripts/resize-oracle.py -- 'bash --norc' 'keys:seq 1 5' key:Enter \\
      "keys:echo $(printf 'word%.0s ' {1..25})" resize:62x11 resize:118x11

Known differences, not ours to mend: tmux keeps blank lines at the top of
its history after some resizes (zsh's first prompt), pulls lines back from
its history when a pane grows (ours add blank rows below), and moves a
cursor that stood past the end of its line's text back to that end.

Needs tmux and a Release build of vantile-replay.
"""
import argparse
import difflib
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('screen_oracle', os.path.join(HERE, 'screen-oracle.py'))
oracle = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(oracle)

SETTLE = 0.7  # seconds a program gets to answer a key or a resize


def ours(build, cols, rows, events, width):
    """The replay's lines, wrapped at `width`, and its cursor as (column,
    row from the first line)."""
    with tempfile.NamedTemporaryFile('w', suffix='.jsonl', delete=False) as f:
        for event in events:
            f.write(json.dumps(event) + '\n')
        path = f.name
    try:
        out = subprocess.run([os.path.join(build, 'vantile-replay'), '--cols', str(cols), '--rows', str(rows),
                              '--input', path], stdin=subprocess.DEVNULL, capture_output=True, text=True, check=True,
                             env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
    finally:
        os.unlink(path)
    model = json.loads(out.stdout)

    def wrapped(line):
        return oracle.wrap(oracle.expand(oracle.cells(line), width), width)

    lines = []
    for line in model['lines']:
        lines += wrapped(line)
    cursor = None
    if model.get('inlineRegion'):
        region = []
        for line in model['inlineRegionLines']:
            region += wrapped(line)
        # The region's lines begin with the rows of a line that scrolled off
        # above its top and goes on in it; its rows below the cursor's and
        # the last one drawn are blank.
        shown = [oracle.text(oracle.cells(row)).rstrip() for row in model['inlineRegion']]
        drawn = max([model['cursor']['row']] + [i for i, row in enumerate(shown) if row]) + 1
        above = max(0, len(trimmed(oracle.text(row).rstrip() for row in region)) - drawn)
        cursor = (model['cursor']['col'], len(lines) + above + model['cursor']['row'])
        lines += region
    else:
        cursor = (model['cursor']['col'], len(lines) + model['cursor']['row'])
        lines += wrapped(model.get('liveLine'))
    return [oracle.text(row).rstrip() for row in lines], cursor


def trimmed(rows):
    rows = list(rows)
    while rows and not rows[-1]:
        rows.pop()
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default=os.path.join(HERE, '..', 'build-release'))
    parser.add_argument('--cols', type=int, default=100)
    parser.add_argument('--rows', type=int, default=12)
    parser.add_argument('--show', action='store_true', help='print both sides at every step')
    parser.add_argument('command')
    parser.add_argument('steps', nargs='*')
    args = parser.parse_args()

    socket = 'vantile-resize-oracle-%d' % os.getpid()
    tmux = ['tmux', '-L', socket, '-f', '/dev/null']
    scratch = tempfile.mkdtemp()
    recording = os.path.join(scratch, 'bytes')
    open(recording, 'wb').close()
    subprocess.run(tmux + ['new-session', '-d', '-x', str(args.cols), '-y', str(args.rows),
                           'sleep 0.4; exec env TERM=xterm-256color ' + args.command], check=True)
    events, snapshots, offset = [], [], 0
    width, height = args.cols, args.rows
    differ = False
    try:
        subprocess.run(tmux + ['set', '-g', 'window-size', 'manual'], check=True)
        subprocess.run(tmux + ['pipe-pane', '-o', "cat >> '%s'" % recording], check=True)
        time.sleep(1.2)

        def take():
            nonlocal offset
            time.sleep(SETTLE)
            with open(recording, 'rb') as f:
                data = f.read()
            if len(data) > offset:
                events.append({'output': data[offset:].decode('utf-8', 'replace')})
            offset = len(data)
            shown = subprocess.run(tmux + ['capture-pane', '-p', '-S', '-'], capture_output=True, text=True,
                                   check=True).stdout.split('\n')[:-1]
            x, y, history = subprocess.run(tmux + ['display', '-p', '#{cursor_x} #{cursor_y} #{history_size}'],
                                           capture_output=True, text=True, check=True).stdout.split()
            # A wrap pending shows as the column past the last.
            snapshots.append((len(events), width, height, [row.rstrip() for row in shown],
                              (min(int(x), width - 1), int(history) + int(y))))

        for step in args.steps:
            kind, _, value = step.partition(':')
            if kind == 'keys':
                subprocess.run(tmux + ['send-keys', '-l', value], check=True)
                time.sleep(0.1)
            elif kind == 'key':
                subprocess.run(tmux + ['send-keys', value], check=True)
                time.sleep(0.1)
            elif kind == 'sleep':
                time.sleep(float(value))
            elif kind == 'resize':
                take()
                width, height = (int(n) for n in value.split('x'))
                subprocess.run(tmux + ['resize-window', '-x', str(width), '-y', str(height)], check=True)
                events.append({'resize': [width, height]})
            else:
                sys.exit('resize-oracle: unknown step %r' % step)
        take()
    finally:
        subprocess.run(tmux + ['kill-server'], stderr=subprocess.DEVNULL)

    for count, cols, rows, theirs, their_cursor in snapshots:
        mine, my_cursor = ours(args.build, args.cols, args.rows, events[:count], cols)
        same_lines = trimmed(theirs) == trimmed(mine)
        same_cursor = my_cursor == their_cursor
        differ = differ or not (same_lines and same_cursor)
        print('at %dx%d: lines %s, cursor tmux %s ours %s' % (cols, rows, 'alike' if same_lines else 'DIFFER',
                                                              their_cursor, my_cursor))
        if not same_lines:
            for line in difflib.unified_diff(trimmed(theirs), trimmed(mine), 'tmux', 'ours', lineterm='', n=1):
                print('    ' + line)
        if args.show:
            print('    tmux: %r\n    ours: %r' % (trimmed(theirs), trimmed(mine)))
    return 1 if differ else 0


if __name__ == '__main__':
    sys.exit(main())
