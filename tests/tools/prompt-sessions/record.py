#!/usr/bin/env python3
"""Records a shell's line editor, with our shell integration loaded, through a
pseudo-terminal: the bytes it writes become a replay fixture (NAME.in), and
the offsets at which it had settled after each key (NAME.frames, one a line)
are the moments the oracle compares the screen at.

    record.py SHELL SCENE OUTDIR [--cols N] [--rows N] [--steps] [--plain]

SHELL is zsh or bash; SCENE one of the names in SCENES. A fresh HOME holds
a fixed prompt, so the recordings do not depend on whoever records them.

With --steps the keys are kept too: NAME.steps.json lists, for each key
group, the keys, whether the shell itself was the terminal's foreground
process when they were typed, and the output that followed (base64). With
--plain the shell runs without our integration (NAME gets "-plain").
"""

import argparse
import base64
import json
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
INTEGRATION = os.path.join(ROOT, "resources", "ShellIntegration")

LONG = "echo " + "a" * 95  # 100 characters: wraps at 80 and 88 columns
CTRL_A, CTRL_C, CTRL_K, CTRL_L, CTRL_R, TAB, ENTER = "\x01", "\x03", "\x0b", "\x0c", "\x12", "\t", "\r"
RIGHT, LEFT, ESC, UP = "\x1b[C", "\x1b[D", "\x1b", "\x1b[A"
PROGRESS = ("printf 'a\\nb\\nc\\n'; for i in 1 2 3 4 5; do "
            "printf '\\033[3A\\r\\033[Ka%s\\n\\r\\033[Kb%s\\n\\r\\033[Kc%s\\n' $i $i $i; done")
WATCH = "clear; for i in 1 2 3; do printf '\\033[Hframe %s\\nrow two %s\\n' $i $i; done"
PASTE = "\x1b[200~echo one\necho two\x1b[201~"
# apt's progress: the bottom row held out of a scroll region from the top,
# output scrolling above it into the scrollback.
HELD_BOTTOM = ("r=$(tput lines); printf '\\n\\e7\\e[1;%dr\\e8\\e[1A' $((r-1)); for i in $(seq 1 30); do "
               "echo \"Unpacking pkg$i\"; printf '\\e7\\e[%d;1H\\e[42m\\e[30mProgress: [%3d%%]\\e[49m\\e[39m\\e8' "
               "$r $((i*3)); done; printf '\\e7\\e[1;%dr\\e[%d;1H\\e[J\\e8' $r $r")
# A spinner saved and restored on its row, then restores to rows above,
# by ESC 7 / ESC 8 and by CSI s / CSI u.
SAVED_CURSOR = ("printf 'work \\e7'; for s in / - x '|'; do printf '%s\\e8' \"$s\"; done; "
                "printf 'done\\na\\e7\\e[31m\\nb\\nc\\e8X\\e[0m\\e[s\\n\\n\\e[32mgreen\\e[uY\\n\\n\\n'")
# Repeats, back tabs, insert mode and autowrap off on the normal screen.
MODES = ("printf 'ab\\e[3bc\\nabcdefghij\\e[Zc\\nxyz\\e[2Ew\\e[Fv\\nabcdef\\r\\e[4hXY\\e[4l\\n"
         "\\e[?7l%s\\e[?7h\\n' $(seq -s '' 1 60)")

# Each scene is a list of key groups; the recorder waits for the shell to
# settle after each group.
SCENES = {
    "history-search": ["echo alpha-history", ENTER, CTRL_R, "alp", ENTER],
    "completion": ["ls /usr/l", TAB, TAB, TAB, ENTER],
    "bracketed-paste": [PASTE, ENTER],
    "long-line-edit": [LONG, CTRL_A] + [RIGHT] * 5 + ["XY", ENTER],
    # The end of a wrapped line killed from its first row: the editor moves
    # down through the rows below to erase them.
    "long-line-kill": [LONG + " tail", CTRL_A, ESC + "f", ESC + "f", CTRL_K, "zz", ENTER],
    "interrupt": ["echo half", CTRL_C, "echo next", ENTER],
    "newline-prompt": ["echo one", ENTER, "echo two", ENTER],
    # The normal screen redrawn in place: a pager paging back, progress
    # moving up, absolute repaints, Ctrl-L, a reset, modes combined with a
    # screen switch, a wide line edited, a shell without our integration.
    "pager-back": ["seq 1 100 | less -FRX", ENTER, " ", "b", "k", "k", "q"],
    "progress": [PROGRESS, ENTER],
    "watch": ["seq 1 30", ENTER, WATCH, ENTER],
    "clear-screen": ["seq 1 30", ENTER, "echo par", CTRL_L, "tial", ENTER],
    "reset": ["seq 1 5", ENTER, "printf '\\033[?1000h'", ENTER, ("reset", 2.0), ENTER],
    "combined-modes": ["printf 'a\\033[?1049;25hX\\033[?25;1049lY\\n'", ENTER],
    "wide-edit": ["echo \u4e2d\u6587\u5b57\u7b26", LEFT, LEFT, "X", ENTER],
    "nested-shell": ["zsh -f", ENTER, "echo alpha", ENTER, CTRL_R, "alp", ENTER, "ls /usr/l", TAB, TAB, CTRL_C,
                     "exit", ENTER],
    "top": [("top -n 3 -d 0.3", 2.0), ENTER],
    "held-bottom-row": ["seq 1 5", ENTER, HELD_BOTTOM, ENTER],
    "saved-cursor": ["seq 1 30", ENTER, SAVED_CURSOR, ENTER],
    "repeats-and-modes": [MODES, ENTER],
    # A pager, an editor and a REPL between commands, and a command whose
    # text looks like colour codes: the keys typed into the programs are no
    # commands, and the command is kept as typed.
    "commands": [
        "echo keep-me", ENTER,
        "less /etc/services", ENTER, "/http", ENTER, "bkk", "q",
        "ls /usr", ENTER,
        "vim -u NONE -N -n", ENTER, "idef f():", ESC, ":q!", ENTER,
        "python3 -q", ENTER, "print(6*7)", ENTER, "exit()", ENTER,
        "printf '\\e[31mred\\e[32mgreen\\e[0m\\n'", ENTER,
    ],
}
# Recalled from history: only the shell's own line knows the command.
SCENES["commands-marked"] = SCENES["commands"] + [UP, UP, ENTER]
# Scenes for a shell without our integration.
FISH_SCENES = {"pager": ["ls /usr/", TAB, TAB, TAB, CTRL_C]}


def home_for(shell, scene, home, plain=False):
    newline = scene == "newline-prompt"
    if shell == "fish":
        return ["fish", "--no-config", "-i"], {}
    two_rows = scene.startswith("commands")
    if shell == "zsh":
        prompt = "$'\\nzsh$ '" if newline else "'zsh$ '"
        extra = ""
        if two_rows:
            # Two rows and a right prompt: neither is part of a command.
            prompt = "$'~/repo [main]\\n> '"
            extra = "RPROMPT='[22:19]'\n"
        with open(os.path.join(home, ".zshrc"), "w") as f:
            f.write(f"PROMPT={prompt}\n{extra}HISTFILE=\nunsetopt beep\n")
        if plain:
            return ["zsh", "-i"], {"ZDOTDIR": home}
        zdot = os.path.join(home, "integration")
        os.makedirs(zdot)
        for name in ("zshenv", "zprofile", "zshrc"):
            shutil.copy(os.path.join(INTEGRATION, "zsh", name), os.path.join(zdot, "." + name))
        env = {"ZDOTDIR": zdot, "VANTILE_ORIGINAL_ZDOTDIR": home}
        return ["zsh", "-i"], env
    prompt = "'\\nbash\\$ '" if newline else "'bash\\$ '"
    if two_rows:
        prompt = "'~/repo [main]\\n> '"
    with open(os.path.join(home, ".bashrc"), "w") as f:
        f.write(f"PS1={prompt}\nHISTFILE=/dev/null\nbind 'set bell-style none'\n")
    if plain:
        return ["bash", "--rcfile", os.path.join(home, ".bashrc"), "-i"], {}
    return ["bash", "--rcfile", os.path.join(INTEGRATION, "bash", "bashrc"), "-i"], {}


def read_until_quiet(fd, out, quiet=0.35, limit=5.0):
    start = last = time.monotonic()
    while time.monotonic() - last < quiet and time.monotonic() - start < limit:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            if not data:
                return
            out += data
            last = time.monotonic()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shell", choices=["zsh", "bash", "fish"])
    parser.add_argument("scene", choices=sorted(set(SCENES) | set(FISH_SCENES)))
    parser.add_argument("outdir")
    parser.add_argument("--cols", type=int, default=80)
    parser.add_argument("--rows", type=int, default=24)
    parser.add_argument("--steps", action="store_true")
    parser.add_argument("--plain", action="store_true")
    args = parser.parse_args()

    steps = []
    with tempfile.TemporaryDirectory() as home:
        argv, extra = home_for(args.shell, args.scene, home, args.plain)
        env = {
            "HOME": home, "TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
            "PATH": "/usr/bin:/bin", "HOSTNAME": "host", "HOST": "host", "SHELL": "/bin/" + args.shell,
            "LESSHISTFILE": "-", "COLUMNS": str(args.cols), "LINES": str(args.rows),
        }
        env.update(extra)
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(home)
            os.execvpe(argv[0], argv, env)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", args.rows, args.cols, 0, 0))
        os.kill(pid, 28)  # SIGWINCH
        out = bytearray()
        read_until_quiet(fd, out, quiet=0.8)
        frames = [len(out)]
        steps.append({"keys": "", "foreground": True, "output": base64.b64encode(bytes(out)).decode()})
        for keys in (FISH_SCENES if args.shell == "fish" else SCENES)[args.scene]:
            # A group may say how long a quiet spell ends it (a reset sleeps).
            keys, quiet = keys if isinstance(keys, tuple) else (keys, 0.35)
            foreground = os.tcgetpgrp(fd) == pid
            before = len(out)
            os.write(fd, keys.encode())
            read_until_quiet(fd, out, quiet=quiet)
            frames.append(len(out))
            steps.append({"keys": keys, "foreground": foreground,
                          "output": base64.b64encode(bytes(out[before:])).decode()})
        os.write(fd, b"exit\r")
        time.sleep(0.2)
        os.kill(pid, 9)
        os.waitpid(pid, 0)

    name = f"{args.shell}-{args.scene}" + ("-plain" if args.plain else "")
    if args.steps:
        with open(os.path.join(args.outdir, name + ".steps.json"), "w") as f:
            json.dump({"cols": args.cols, "rows": args.rows, "steps": steps}, f, indent=1)
            f.write("\n")
        return
    with open(os.path.join(args.outdir, name + ".in"), "wb") as f:
        f.write(out)
    with open(os.path.join(args.outdir, name + ".frames"), "w") as f:
        f.write("".join(f"{n}\n" for n in frames))


if __name__ == "__main__":
    main()
