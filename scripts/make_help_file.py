#!/usr/bin/env python3
"""Turns a UTF-8 text file into a help screen file: one 80-byte record per line,
in the PC character set (code page 437), padded with blanks."""
import sys

RECORD_LENGTH = 80

# The pictures the PC shows for bytes 1-31, which Python's codec leaves to the controls.
LOW_PICTURES = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b" \
    "\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194" \
    "\u25b2\u25bc"


def encode(line):
    return b"".join(bytes([LOW_PICTURES.index(c) + 1]) if c in LOW_PICTURES else c.encode("cp437")
                    for c in line)


# Bytes the viewer takes as controls (bell, tab, line ends, cursor moves), not glyphs.
CONTROLS = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}


def records(text):
    for number, line in enumerate(text.splitlines(), start=1):
        data = encode(line)
        if len(data) > RECORD_LENGTH:
            raise SystemExit(f"line {number} is {len(data)} bytes, more than {RECORD_LENGTH}")
        if CONTROLS & set(data):
            raise SystemExit(f"line {number} holds a character that acts as a control on the screen")
        yield data.ljust(RECORD_LENGTH, b" ")


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: make_help_file.py SOURCE.txt OUTPUT.hlp")
    with open(sys.argv[1], encoding="utf-8") as source:
        data = b"".join(records(source.read()))
    with open(sys.argv[2], "wb") as output:
        output.write(data)


if __name__ == "__main__":
    main()
