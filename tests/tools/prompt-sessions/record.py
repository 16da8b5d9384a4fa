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
CTRL_A, CTRL_C, CTRL_R, TAB, ENTER, RIGHT = "\x01", "\x03", "\x12", "\t", "\r", "\x1b[C"
ESC, UP = "\x1b", "\x1b[A"
PASTE = "\x1b[200~echo one\necho two\x1b[201~"

# Each scene is a list of key groups; the recorder waits for the shell to
# settle after each group.
SCENES = {
    "history-search": ["echo alpha-history", ENTER, CTRL_R, "alp", ENTER],
    "completion": ["ls /usr/l", TAB, TAB, TAB, ENTER],
    "bracketed-paste": [PASTE, ENTER],
    "long-line-edit": [LONG, CTRL_A] + [RIGHT] * 5 + ["XY", ENTER],
    "interrupt": ["echo half", CTRL_C, "echo next", ENTER],
    "newline-prompt": ["echo one", ENTER, "echo two", ENTER],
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


def home_for(shell, scene, home, plain=False):
    newline = scene == "newline-prompt"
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
    parser.add_argument("shell", choices=["zsh", "bash"])
    parser.add_argument("scene", choices=sorted(SCENES))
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
        for keys in SCENES[args.scene]:
            foreground = os.tcgetpgrp(fd) == pid
            before = len(out)
            os.write(fd, keys.encode())
            read_until_quiet(fd, out)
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
