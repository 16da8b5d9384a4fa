#!/usr/bin/python3
"""Prints the accessibility tree of the running Vantile programs as a screen
reader reads it over AT-SPI: one object a line, indented by depth, with its
role, name, the focused state and, for text objects, their text. Objects
that are not showing are left out.

    accessibility-dump.py [NAME_PART]
"""
import sys

import pyatspi

wanted = sys.argv[1] if len(sys.argv) > 1 else "vantile"


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def dump(node, depth=0):
    try:
        states = node.getState()
    except Exception:
        return
    if depth > 0 and not states.contains(pyatspi.STATE_SHOWING):
        return
    line = "  " * depth + f"[{node.getRoleName()}] {node.name!r}"
    if states.contains(pyatspi.STATE_FOCUSED):
        line += " (focused)"
    text = text_of(node) if node.getRole() == pyatspi.ROLE_TERMINAL else None
    print(line)
    if text is not None:
        rows = text.split("\n")
        print("  " * (depth + 1) + f"text: {len(rows)} rows, last: {rows[-3:]!r}")
    for child in node:
        if child is not None:
            dump(child, depth + 1)


desktop = pyatspi.Registry.getDesktop(0)
found = False
for app in desktop:
    if app is not None and wanted.lower() in (app.name or "").lower():
        found = True
        dump(app)
if not found:
    print(f"no application named like {wanted!r}; running: {[a.name for a in desktop if a]}", file=sys.stderr)
    sys.exit(1)
