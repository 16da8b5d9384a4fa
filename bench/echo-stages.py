#!/usr/bin/env python3
"""Where a keystroke's echo spends its time, read from a `perf trace` of the
X server, the terminal and its shell (bench/echo-stages.sh writes it).

  bench/echo-stages.py TRACE LABEL=TERMINAL_TIDS:SHELL_TIDS...

TIDS: the thread ids of a process, comma-separated (/proc/PID/task).

For every key the terminal writes to its shell (a one-byte write), the
stages run from the X server reading the XTest request that typed it to the
terminal's write of the picture that shows the echo:
  X to reader     the X server sends the event; the thread that reads the X
                  connection has it
  reader to main  that thread wakes the one that handles keys (Vantile: Qt's
                  X reader wakes the main thread; xterm reads X itself: 0)
  key to shell    the key handled, written to the terminal
  shell           the shell reads it and writes the echo
  echo read       the echo read from the terminal's master side
  read to main    the reading thread wakes the thread that paints
  paint           the picture made and written to the X server
Prints the median of each stage in milliseconds. Tracing slows every system
call, so the figures are larger than untraced ones: compare the stages of the
programs in one trace, not with bench/window-latency.sh.
"""
import re
import statistics
import sys

LINE = re.compile(r'^\s*(\d+\.\d+) \(\s*([\d.]*)(?: ms)?\s*\): (.+?)/(\d+)\s+'
                  r'(\.\.\. \[continued\]: )?(\w+)\((.*?)\)\s+(?:= (-?\d+)|(\.\.\.))?')


def read_trace(path):
    """Each completed system call: start, end, thread name, thread id, name,
    descriptor, byte count asked and the result."""
    calls, started = [], {}
    with open(path, errors='replace') as lines:
        for line in lines:
            m = LINE.match(line)
            if not m:
                continue
            start, duration, name, tid, continued, call, args, result, unfinished = m.groups()
            start, tid = float(start), int(tid)
            if unfinished:
                started[tid] = (start, args)
                continue
            if continued:
                if tid not in started:
                    continue
                start, args = started.pop(tid)
            fd = re.search(r'fd: (\d+)', args)
            count = re.search(r'count: (\d+)', args)
            calls.append({'start': start, 'end': start + float(duration or 0), 'thread': name, 'tid': tid,
                          'call': call, 'fd': int(fd.group(1)) if fd else None,
                          'count': int(count.group(1)) if count else None,
                          'result': int(result) if result is not None else None})
    calls.sort(key=lambda c: c['start'])
    return calls


def stages(calls, terminal_tids, shell_tids):
    """The stages of every key, as dictionaries of milliseconds."""
    ours = [c for c in calls if c['tid'] in terminal_tids]
    xserver = [c for c in calls if c['thread'].startswith('Xvfb')]
    shell = [c for c in calls if c['tid'] in shell_tids]
    # The shell's descriptor: where the terminal writes single keys.
    writes = [c for c in ours if c['call'] == 'write' and c['count'] == 1 and c['result'] == 1]
    if not writes:
        return []
    pty = statistics.mode(c['fd'] for c in writes)
    keys = [c for c in writes if c['fd'] == pty]
    # The thread that writes keys handles them; the one that reads the
    # shell's descriptor reads the echo.
    key_thread = statistics.mode(c['tid'] for c in keys)

    def first(seq, after, before, test):
        for c in seq:
            if c['start'] < after:
                continue
            if c['start'] > before:
                return None
            if test(c):
                return c
        return None

    def last(seq, before, after, test):
        found = None
        for c in seq:
            if c['start'] >= before:
                break
            if c['start'] > after and test(c):
                found = c
        return found

    rows = []
    for key in keys:
        t = key['start']
        # XTest requests come in 104-byte reads (press and release).
        request = last(xserver, t, t - 20, lambda c: c['call'] == 'recvmsg' and c['result'] == 104)
        if not request:
            continue
        sent = first(xserver, request['end'], t, lambda c: c['call'] == 'writev')
        # X is read with recvmsg (xcb, also under Xlib); a plain read is a
        # thread's wake-up descriptor.
        reader = first(ours, sent['start'] if sent else t, t,
                       lambda c: c['call'] == 'recvmsg' and (c['result'] or 0) > 0)
        if not sent or not reader:
            continue
        if reader['tid'] == key_thread:
            awake = reader['end']
        else:
            wake = first(ours, reader['end'], t, lambda c: c['tid'] == reader['tid'] and c['call'] == 'write')
            woken = first(ours, wake['start'] if wake else t, t,
                          lambda c: c['tid'] == key_thread and c['call'] == 'read') if wake else None
            if not woken:
                continue
            awake = woken['end']
        echo = first(shell, t, t + 50, lambda c: c['call'] == 'write' and (c['result'] or 0) > 0)
        if not echo:
            continue
        read = first(ours, echo['start'] - 1, echo['start'] + 50,
                     lambda c: c['call'] == 'read' and c['fd'] == pty and (c['result'] or 0) > 0)
        if not read or read['end'] < echo['start']:
            continue
        painter_awake = read['end']
        if read['tid'] != key_thread:
            wake = first(ours, read['end'], read['end'] + 50,
                         lambda c: c['tid'] == read['tid'] and c['call'] == 'write' and c['fd'] != pty)
            woken = first(ours, wake['start'], wake['start'] + 50,
                          lambda c: c['tid'] == key_thread and c['call'] == 'read') if wake else None
            if not woken:
                continue
            painter_awake = woken['end']
        picture = first(ours, painter_awake, painter_awake + 50,
                        lambda c: c['tid'] == key_thread and c['call'] in ('writev', 'sendmsg', 'write')
                        and c['fd'] != pty and (c['result'] or 0) > 8)
        if not picture:
            continue
        rows.append({
            'X to reader': reader['end'] - sent['start'],
            'reader to main': awake - reader['end'],
            'key to shell': t - awake,
            'shell': echo['start'] - t,
            'echo read': read['end'] - echo['start'],
            'read to main': painter_awake - read['end'],
            'paint': picture['start'] - painter_awake,
            'total': picture['start'] - request['end'],
        })
    return rows


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    calls = read_trace(sys.argv[1])
    results = []
    for spec in sys.argv[2:]:
        label, _, tids = spec.partition('=')
        terminal, _, shell = tids.partition(':')
        results.append((label, stages(calls, {int(t) for t in terminal.split(',')},
                                      {int(t) for t in shell.split(',')})))
    names = ['X to reader', 'reader to main', 'key to shell', 'shell', 'echo read', 'read to main', 'paint', 'total']
    print(f"{'median ms':16s}" + ''.join(f'{label:>14s}' for label, _ in results))
    for name in names:
        cells = [f'{statistics.median(r[name] for r in rows):14.2f}' if rows else f"{'-':>14s}"
                 for _, rows in results]
        print(f'{name:16s}' + ''.join(cells))
    print(f"{'keys':16s}" + ''.join(f'{len(rows):14d}' for _, rows in results))

if __name__ == '__main__':
    main()
