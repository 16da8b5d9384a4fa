#!/usr/bin/env python3
"""Random normal-screen programs through vantile-replay and a reference
terminal; prints each program whose screen differs, and a count.

  scripts/screen-oracle.py [--oracle xterm|tmux] [--cols N] [--rows N]
                           [--first SEED] [--count N] [--no-wide] [--no-margins]
                           [--alternate] [--styles] [--colours] [--build DIR]

A program is a few lines of output followed by random text (wide characters
among it), controls and sequences: moves, erases, inserts and deletes,
scrolls, margins, index, saves and restores, tabs, autowrap and insert mode.
The same seed always makes the same program.

xterm is read through its media copy (CSI i, its printer command set to a
file): the screen alone, no cursor. tmux's pane is read with capture-pane,
its history included, and compared with the committed lines too; with
--styles, read with its attributes, the cells' styles are compared as well
(which cells share a style; a blank by its background); --colours makes
programs of many pens for it. With --alternate the programs run on the
alternate screen, which is compared alone. Known
differences, not ours to mend: tmux keeps a row a partial scroll region
scrolls off in its history, inserts or deletes lines outside the margins,
counts erased rows among those a clear moves into its history, and drops a
character pushed over a row's end in insert mode; its BackSpace moves back
onto a row that wrapped, and from a pending wrap to the last column. In
styles: a row an autowrap scrolls in takes no background in tmux (xterm's
does, as ours), and tmux blanks the orphaned half of an overwritten wide
character without a background. xterm drops a character that follows a
wide one when DCH shifts both, with autowrap off writes a wide character
over the two last columns when a wide one ended there, and erasing from the
orphaned right half of a wide character blanks the character written over
its left half too. A second run of a
reported seed with the other oracle tells which it is.

Needs a Release build of vantile-replay, Xvfb and xterm, or tmux: run
`scripts/setup-deps.sh --screenshots` and `apt-get install xterm tmux`.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata
from multiprocessing import Pool

CSI = '\x1b['


def program(seed, cols, rows, wide, margins):
    r = random.Random(seed)
    margined = False

    def text():
        alphabet = 'abcdefghijklmnopqrstuvwxyz0123456789'
        return ''.join(r.choice('日本語中') if wide and r.random() < 0.03 else r.choice(alphabet)
                       for _ in range(r.choice([1, 2, 3, 5, 8, 13, 21, 30])))

    def set_margins():
        nonlocal margined
        if not margins:
            return ''
        top = r.randint(1, rows - 1)
        margined = True
        return CSI + '%d;%dr' % (top, r.randint(top + 1, rows))

    def reset_margins():
        nonlocal margined
        margined = False
        return CSI + 'r'

    # Each step with its share of 100. IL, DL, SU and SD are left out inside
    # margins, where tmux acts on the whole screen; IL and DL home the column
    # as xterm does, which tmux does not.
    steps = [
        (22, text),
        (8, lambda: '\r\n'),
        (4, lambda: '\n'),
        (4, lambda: '\r'),
        (2, lambda: '\b' * r.randint(1, 3)),
        (8, lambda: CSI + '%d;%dH' % (r.randint(1, rows + 1), r.randint(1, cols + 2))),
        (4, lambda: CSI + '%d%s' % (r.randint(1, 4), r.choice('ABCD'))),
        (5, lambda: CSI + r.choice(['', '0', '1', '2']) + 'K'),
        (4, lambda: CSI + r.choice(['', '0', '1', '2']) + 'J'),
        (3, lambda: '' if margined else CSI + '%d%s\r' % (r.randint(1, 3), r.choice('LM'))),
        (3, lambda: CSI + '%d%s' % (r.randint(1, 4), r.choice('@PX'))),
        (3, lambda: '' if margined else CSI + '%d%s' % (r.randint(1, 3), r.choice('ST'))),
        (3, set_margins),
        (2, reset_margins),
        (3, lambda: '\x1b7' if r.random() < 0.5 else '\x1b8'),
        (2, lambda: '\x1bM'),
        (2, lambda: '\x1bD'),
        (1, lambda: '\x1bE'),
        (3, lambda: '\t'),
        (6, lambda: CSI + r.choice(['0', '1', '31', '42', '7', '38;5;200', '']) + 'm'),
        (2, lambda: CSI + '%dG' % r.randint(1, cols + 1)),
        (2, lambda: CSI + '%dd' % r.randint(1, rows + 1)),
        (2, lambda: CSI + r.choice(['?7l', '?7h'])),
        (2, lambda: CSI + r.choice(['4h', '4l'])),
    ]
    out = ''.join('line%d\r\n' % i for i in range(r.randint(0, rows + 4)))
    return out + run_steps(r, steps, r.randint(3, 25))


def run_steps(r, steps, count):
    """`count` steps, each drawn by its share of 100."""
    out = ''
    for _ in range(count):
        k = r.randrange(100)
        for share, step in steps:
            if k < share:
                out += step()
                break
            k -= share
    return out


def colour_program(seed, cols, rows):
    """A program of many pens among text, erases, inserts, deletes and
    scrolls: for --styles. Bright white (97) is left out, being our default
    foreground by another name."""
    r = random.Random(seed)
    pens = ['0', '1', '2', '4', '7', '9', '22', '24', '27', '31', '42', '44', '49', '39', '38;5;200', '48;5;22',
            '38;2;10;200;30', '48;2;200;10;10', '103', '1;31;44']
    steps = [
        (20, lambda: ''.join(r.choice('abcxyz日') for _ in range(r.choice([1, 3, 8, 21])))),
        (18, lambda: CSI + r.choice(pens) + 'm'),
        (6, lambda: '\r\n'),
        (3, lambda: '\n'),
        (3, lambda: '\r'),
        (8, lambda: CSI + '%d;%dH' % (r.randint(1, rows), r.randint(1, cols))),
        (8, lambda: CSI + r.choice(['', '0', '1', '2']) + 'K'),
        (4, lambda: CSI + r.choice(['', '0', '1', '2']) + 'J'),
        (8, lambda: CSI + '%d%s' % (r.randint(1, 4), r.choice('@PX'))),
        (5, lambda: CSI + '%d%s\r' % (r.randint(1, 3), r.choice('LM'))),
        (5, lambda: CSI + '%d%s' % (r.randint(1, 3), r.choice('ST'))),
        (4, lambda: '\x1bM'),
        (4, lambda: '\x1bD'),
        (4, lambda: '\t'),
    ]
    out = ''.join('line%d\r\n' % i for i in range(r.randint(0, rows + 3)))
    return out + run_steps(r, steps, r.randint(5, 30))


def columns(ch):
    return 2 if unicodedata.east_asian_width(ch) in 'WF' else 1


# A row is a list of characters, each with its style: a word for a run's
# style, None for a cell no style reached.
def cells(line):
    """The characters of one of vantile-replay's lines, with their runs'
    styles when it gave them (--styles)."""
    if line is None:
        return []
    if isinstance(line, str):
        return [(ch, None) for ch in line]
    if 'runs' not in line:
        return [(ch, None) for ch in line.get('text', '')]
    data = line['text'].encode()
    return [(ch, key) for offset, length, key in line['runs'] for ch in data[offset:offset + length].decode()]


def expand(row, cols):
    """A line's characters as cells: tabs out to their stop in the row, over
    cells left unwritten."""
    out, col = [], 0
    for ch, key in row:
        if ch == '\t':
            at = col % cols
            n = min((at // 8 + 1) * 8, cols - 1) - at
            out += [(' ', None)] * n
            col += n
        else:
            out.append((ch, key))
            col += columns(ch)
    return out


def wrap(row, cols):
    if not row:
        return [[]]
    rows, width = [[]], 0
    for cell in row:
        if width + columns(cell[0]) > cols:
            rows.append([])
            width = 0
        rows[-1].append(cell)
        width += columns(cell[0])
    return rows


def text(row):
    return ''.join(ch for ch, _ in row)


def ours(data, args, path):
    """Every row vantile-replay holds after `data`, the committed lines
    first, and the rows of its screen."""
    with open(path, 'wb') as f:
        f.write(data.encode())
    out = subprocess.run([os.path.join(args.build, 'vantile-replay'), '--cols', str(args.cols), '--rows',
                          str(args.rows)] + (['--styles'] if args.styles else []) + [path],
                         capture_output=True, text=True, check=True, env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
    m = json.loads(out.stdout)
    if args.alternate:
        screen = [cells(row) for row in m['screenRows']] if m['alternateScreen'] else []
        cursor = m['screenCursor']
        if cursor['visible'] and cursor['row'] < len(screen):
            # The grid's rows show the cursor's cell inverse: its style is
            # the cursor's, not the program's.
            row, col = screen[cursor['row']], 0
            for i, (ch, key) in enumerate(row):
                if col + columns(ch) > cursor['col']:
                    row[i] = (ch, 'cursor')
                    break
                col += columns(ch)
        return screen, screen
    rows = []
    for line in m['lines']:
        rows += wrap(expand(cells(line), args.cols), args.cols)
    if m.get('inlineRegion'):
        # The region's lines run whole, from one that began above the screen.
        region = []
        for line in m['inlineRegionLines']:
            region += wrap(expand(cells(line), args.cols), args.cols)
        return rows + region, [expand(cells(row), args.cols) for row in m['inlineRegion']]
    live = wrap(expand(cells(m.get('liveLine')), args.cols), args.cols)
    # The live line's cursor may stand on a row below its text.
    live += [[]] * max(0, m['cursor']['row'] + 1 - len(live))
    return rows + live, (rows + live)[-args.rows:]


def xterm_screen(data, args, path):
    out = path + '.xterm'
    with open(path, 'wb') as f:
        # xterm prints the scroll region alone: the margins go first.
        f.write((data + CSI + 'r').encode())
    if os.path.exists(out):
        os.unlink(out)
    # An xterm that could not start (the X server busy) is tried again.
    for _ in range(3):
        subprocess.run(['xterm', '-geometry', '%dx%d' % (args.cols, args.rows), '-xrm',
                        'XTerm*printerCommand: cat > %s' % out, '-xrm', 'XTerm*printAttributes: 0', '-e', 'sh', '-c',
                        "stty raw -echo -onlcr; cat '%s'; printf '\\033[i'; sleep 0.3" % path],
                       env=dict(os.environ, LANG='C.UTF-8'), stderr=subprocess.DEVNULL, timeout=30, check=False)
        if os.path.exists(out):
            break
    else:
        raise RuntimeError('xterm printed no screen for a program (is the X server at %s up?)'
                           % os.environ.get('DISPLAY'))
    with open(out, encoding='utf-8', errors='replace') as f:
        rows = f.read().split('\n')[:args.rows]
    # A wide character's second cell prints as U+FFFF, and so does the half
    # left of one whose first half was written over, which shows blank.
    screen = []
    for row in rows:
        cells = []
        for i, ch in enumerate(row):
            if ch != '\uffff':
                cells.append((ch, None))
            elif i == 0 or columns(row[i - 1]) == 1:
                cells.append((' ', None))
        screen.append(cells)
    return screen


def tmux_rows(data, args, path):
    with open(path, 'wb') as f:
        f.write(data.encode())
    sock = 'oracle%d' % os.getpid()
    done = path + '.done'
    run = lambda *a: subprocess.run(['tmux', '-L', sock, *a], capture_output=True, text=True)
    run('kill-server')
    run('-f', '/dev/null', 'new-session', '-d', '-x', str(args.cols), '-y', str(args.rows),
        "stty raw -echo -onlcr; cat '%s'; touch '%s'; sleep 30" % (path, done))
    for _ in range(300):
        if os.path.exists(done):
            break
        time.sleep(0.01)
    time.sleep(0.05)
    # The alternate screen keeps no history.
    history = [] if args.alternate else ['-S', '-']
    captured = run('capture-pane', '-p', *history, *(['-e'] if args.styles else [])).stdout.split('\n')[:-1]
    run('kill-server')
    if os.path.exists(done):
        os.unlink(done)
    return sgr_cells(captured) if args.styles else [[(ch, None) for ch in row] for row in captured]


def sgr_cells(lines):
    """capture-pane -e's lines as cells, each with its attributes; they carry
    over from line to line as tmux writes them."""
    fg, bg, flags = None, None, set()
    codes = {1: 'b', 2: 'd', 3: 'i', 4: 'u', 5: 'k', 7: 'r', 8: 'c', 9: 's'}
    ends = {22: 'bd', 23: 'i', 24: 'u', 25: 'k', 27: 'r', 28: 'c', 29: 's'}
    rows = []
    for line in lines:
        row, i = [], 0
        while i < len(line):
            if line.startswith('\x1b[', i):
                end = i + 2
                while end < len(line) and not ('@' <= line[end] <= '~'):
                    end += 1
                params = [int(p) if p.isdigit() else 0 for p in line[i + 2:end].replace(':', ';').split(';')]
                k = 0
                while k < len(params):
                    p = params[k]
                    if p == 0:
                        fg, bg, flags = None, None, set()
                    elif p in codes:
                        flags.add(codes[p])
                    elif p in ends:
                        flags -= set(ends[p])
                    elif 30 <= p <= 37 or 90 <= p <= 97:
                        fg = p
                    elif 40 <= p <= 47 or 100 <= p <= 107:
                        bg = p - 10
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    elif p in (38, 48):
                        n = 3 if params[k + 1:k + 2] == [5] else 5
                        colour = tuple(params[k + 1:k + n])
                        k += n - 1
                        if p == 38:
                            fg = colour
                        else:
                            bg = colour
                    k += 1
                i = end + 1
                continue
            row.append((line[i], (fg, bg, frozenset(flags))))
            i += 1
        rows.append(row)
    return rows


def trimmed(rows):
    """Rows without their trailing blanks (tmux and xterm give none), and
    without trailing empty rows."""
    rows = [list(row) for row in rows]
    for row in rows:
        while row and row[-1][0] == ' ':
            row.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows


def style_classes(rows, shown):
    """Each cell's style as the number of the first cell that showed the same
    (`shown` gives what a cell's style shows): two screens agree when their
    cells are styled alike, whatever the colours are called."""
    first = {}
    return [[first.setdefault(shown(ch, key), len(first)) for ch, key in row] for row in rows]


def shown_ours(ch, key):
    # A blank shows its background alone.
    if key == 'cursor':
        return key
    if key is None:
        return '-' if ch == ' ' else '#FFFFFF-'
    background = key[7:14] if key[7:8] == '#' else '-'
    return background if ch == ' ' else key


def shown_tmux(ch, key):
    if key == 'cursor':
        return key
    if key is None:
        key = (None, None, frozenset())
    fg, bg, flags = key
    if ch == ' ':
        return ('fg', fg) if 'r' in flags else ('bg', bg)
    return key


def check(job):
    seed, args = job
    path = os.path.join(args.scratch, 'program-%d' % os.getpid())
    data = (colour_program(seed, args.cols, args.rows) if args.colours
            else program(seed, args.cols, args.rows, args.wide, args.margins))
    if args.alternate:
        data = CSI + '?1049h' + data
    every, screen = ours(data, args, path)
    if args.oracle == 'xterm':
        theirs, mine = xterm_screen(data, args, path), screen
    else:
        theirs, mine = tmux_rows(data, args, path), every
    theirs, mine = trimmed(theirs), trimmed(mine)
    # The cursor's cell is not compared for its style.
    for r, row in enumerate(mine):
        for c, (ch, key) in enumerate(row):
            if key == 'cursor' and r < len(theirs) and c < len(theirs[r]):
                theirs[r][c] = (theirs[r][c][0], 'cursor')
    same = [text(row) for row in theirs] == [text(row) for row in mine]
    if same and args.styles:
        same = style_classes(theirs, shown_tmux) == style_classes(mine, shown_ours)
    return seed, data, same, theirs, mine


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--oracle', choices=['xterm', 'tmux'], default='xterm')
    parser.add_argument('--cols', type=int, default=20)
    parser.add_argument('--rows', type=int, default=8)
    parser.add_argument('--first', type=int, default=0)
    parser.add_argument('--count', type=int, default=200)
    parser.add_argument('--no-wide', dest='wide', action='store_false')
    parser.add_argument('--no-margins', dest='margins', action='store_false')
    parser.add_argument('--alternate', action='store_true', help='run the programs on the alternate screen')
    parser.add_argument('--colours', action='store_true', help='programs of many pens (for --styles)')
    parser.add_argument('--styles', action='store_true',
                        help='compare how cells are styled too (tmux only)')
    parser.add_argument('--build', default='build-release')
    parser.add_argument('--jobs', type=int, default=max(1, (os.cpu_count() or 2) - 2))
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    if args.styles and args.oracle != 'tmux':
        parser.error('--styles needs --oracle tmux')
    missing = [tool for tool in ([args.oracle] + (['Xvfb'] if args.oracle == 'xterm' else [])) if not shutil.which(tool)]
    if missing or not os.access(os.path.join(args.build, 'vantile-replay'), os.X_OK):
        print('screen-oracle: needs %s' % ', '.join(missing + ['%s/vantile-replay' % args.build]), file=sys.stderr)
        return 2
    xvfb = None
    if args.oracle == 'xterm' and not os.environ.get('DISPLAY'):
        display = ':%d' % (90 + os.getpid() % 9)
        xvfb = subprocess.Popen(['Xvfb', display, '-screen', '0', '1280x1024x24'], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.environ['DISPLAY'] = display
        time.sleep(1)
    differ = 0
    try:
        with tempfile.TemporaryDirectory() as scratch, Pool(args.jobs) as pool:
            args.scratch = scratch
            jobs = [(seed, args) for seed in range(args.first, args.first + args.count)]
            for seed, data, same, theirs, mine in pool.imap(check, jobs):
                if not same:
                    differ += 1
                    show = lambda rows: [text(row) for row in rows]
                    print('seed %d: %r\n  %-6s %s\n  ours   %s' % (seed, data, args.oracle, show(theirs), show(mine)),
                          flush=True)
                    if args.styles:
                        print('  styles %s\n  ours   %s' % (style_classes(theirs, shown_tmux),
                                                            style_classes(mine, shown_ours)), flush=True)
    finally:
        if xvfb:
            xvfb.terminate()
    print('%d of %d programs differ from %s' % (differ, args.count, args.oracle))
    return 1 if differ else 0


if __name__ == '__main__':
    sys.exit(main())
