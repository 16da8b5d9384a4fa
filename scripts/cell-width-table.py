#!/usr/bin/env python3
"""Prints the zero-width and wide ranges of the C library's wcwidth in a
UTF-8 locale as C++ initialisers, for src/platform/CellWidths.h.

A code point wcwidth calls unprintable (-1: unassigned, a surrogate, a
noncharacter) takes one cell, as the replacement glyph drawn for it does;
the C0 and C1 controls never reach a cell."""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"))
libc.setlocale.restype = ctypes.c_char_p
libc.wcwidth.argtypes = [ctypes.c_int]
LC_CTYPE = 0
for name in (b"C.UTF-8", b"C.utf8", b"en_US.UTF-8"):
    if libc.setlocale(LC_CTYPE, name):
        break
else:
    sys.exit("no UTF-8 locale")


def width(c):
    if c < 0xA0:
        return 1
    w = libc.wcwidth(c)
    return 1 if w < 0 else w


def ranges(wanted):
    out, start = [], None
    for c in range(0x110001):
        inside = c <= 0x10FFFF and width(c) == wanted
        if inside and start is None:
            start = c
        elif not inside and start is not None:
            out.append((start, c - 1))
            start = None
    return out


for name, wanted in (("kZeroWidthRanges", 0), ("kWideRanges", 2)):
    rows = ranges(wanted)
    print(f"inline constexpr std::array<CellWidthRange, {len(rows)}> {name}{{{{")
    line = "   "
    for a, b in rows:
        item = f" {{0x{a:X}, 0x{b:X}}},"
        if len(line) + len(item) > 118:
            print(line)
            line = "   "
        line += item
    print(line)
    print("}};")
