# SPDX-License-Identifier: MIT
"""The picture `tomepeek-hlp picture` draws, against an oracle that shares
none of its code: the cells the viewer shows in tmux, turned back into code
page 437 bytes and PC attributes here, drawn by the `ansilove` program, must
give the same picture pixel for pixel."""
import os
import shutil
import subprocess
import time
import unittest

import ansi
import png_pixels
import screens
from harness import hostile_file, numbered, records, TerminalTest

HLP = os.environ.get("TOMEPEEK_HLP", os.path.join(os.path.dirname(__file__), "../../build/tomepeek-hlp"))
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(HLP)), "tomepeek.hlp")
CELL_WIDTH, CELL_HEIGHT = 9, 16
# Direct colour: tmux keeps the exact RGB the viewer sends.
TERMINAL = {"TERM": "tmux-256color", "COLORTERM": "truecolor"}

# The glyphs of code page 437 as the PC shows them: Python's codec for the
# printable bytes, the screen's pictures for the rest. Byte 0 shows blank,
# as a space does: both draw nothing, so a blank reads back as a space.
LOW_PICTURES = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(byte):
    if byte < 32:
        return LOW_PICTURES[byte]
    return "⌂" if byte == 127 else bytes([byte]).decode("cp437")


BYTE_OF_GLYPH = {}
for _byte in [*range(32, 256), *range(32)]:
    BYTE_OF_GLYPH.setdefault(glyph(_byte), _byte)
BLANKS = {" ", "\u00a0"}


def pc_attribute(cell, where):
    """The PC attribute of a cell as tmux shows it: its colours exactly in
    the PC's palette, nothing else (no blink, bold or reverse)."""
    char, foreground, background, attributes = cell
    if attributes:
        raise AssertionError(f"{where}: renditions {sorted(attributes)}")
    if foreground == screens.DEFAULT and char in BLANKS:
        foreground = (0xAA, 0xAA, 0xAA)  # erased: a blank glyph shows no foreground
    numbers = []
    for colour in (foreground, background):
        rgb = colour[0] << 16 | colour[1] << 8 | colour[2] if colour != screens.DEFAULT else None
        if rgb not in ansi.PALETTE:
            raise AssertionError(f"{where}: {screens.describe(cell)} is not in the PC's palette")
        numbers.append(ansi.PALETTE.index(rgb))
    foreground_number, background_number = numbers
    if background_number > 7:
        raise AssertionError(f"{where}: a bright background")
    return background_number << 4 | foreground_number


def binary_cells(cells):
    """ansilove's binary form: character, attribute for each cell."""
    out = bytearray()
    for r, row in enumerate(cells):
        for c, cell in enumerate(row):
            where = f"row {r + 1} column {c + 1}"
            if cell[0] not in BYTE_OF_GLYPH:
                raise AssertionError(f"{where}: {cell[0]!r} is no code page 437 glyph")
            out += bytes([BYTE_OF_GLYPH[cell[0]], pc_attribute(cell, where)])
    return bytes(out)


def first_difference(first, second):
    """The first pixel where two decoded pictures differ, as words."""
    for y, (row_a, row_b) in enumerate(zip(first[2], second[2])):
        for x, (a, b) in enumerate(zip(row_a, row_b)):
            if a != b:
                return (f"pixel ({x}, {y}) in row {y // CELL_HEIGHT + 1} column {x // CELL_WIDTH + 1}: "
                        f"#{a:06X} against #{b:06X}")
    return None


def setUpModule():
    if not shutil.which("ansilove"):
        raise RuntimeError("the ansilove program is missing: scripts/install-deps.sh installs it")


class PictureAgainstTheScreen(TerminalTest):
    def shown_cells(self, pane, before):
        """The pane's cells once the viewer's page has arrived: changed from
        `before` and the same twice over."""
        deadline = time.monotonic() + 10
        last = None
        while time.monotonic() < deadline:
            now = screens.tmux_reading(pane).cells
            if now != before and now == last:
                return now
            last = now
            time.sleep(0.1)
        raise AssertionError("the viewer's page never settled:\n" + "\n".join(pane.screen()))

    def viewer_cells(self, name, length, page):
        pane = self.run_viewer(name, str(length), env=TERMINAL)
        cells = self.shown_cells(pane, None)
        for _ in range(page - 1):
            pane.keys("Space")
            cells = self.shown_cells(pane, cells)
        return cells

    def oracle(self, cells):
        source = os.path.join(self.workdir, "cells.bin")
        with open(source, "wb") as f:
            f.write(binary_cells(cells))
        picture = os.path.join(self.workdir, "oracle.png")
        subprocess.run(["ansilove", "-q", "-t", "bin", "-f", "80x25", "-b", "9", "-c", "80", "-o", picture, source],
                       check=True, capture_output=True, timeout=60)
        with open(picture, "rb") as f:
            return png_pixels.pixels(f.read())

    def drawn(self, name, length, page):
        picture = os.path.join(self.workdir, "drawn.png")
        subprocess.run([HLP, "picture", name, picture, "--page-length", str(length), "--page", str(page)],
                       check=True, capture_output=True, timeout=60, cwd=self.workdir)
        with open(picture, "rb") as f:
            return png_pixels.pixels(f.read())

    def test_the_picture_is_the_screen_the_viewer_shows(self):
        every_byte = [bytes(range(start, start + 64)) for start in range(0, 256, 64)]
        cases = [
            ("the sample's first page", None, 23, 1),
            ("every byte value, the PC's control codes acting, on page 2",
             records(*[f"FIRST PAGE {n}" for n in range(1, 7)], *every_byte, "after the bytes"), 6, 2),
            ("a page past the end of a short file", numbered(30), 20, 2),
            ("the hostile file's escape and control strings, shown as glyphs", hostile_file(), 23, 1),
        ]
        for what, data, length, page in cases:
            with self.subTest(what):
                self.forget_run()
                for pane in self.panes:
                    pane.close()
                if data is None:
                    self.assertTrue(os.path.exists(SAMPLE), f"{SAMPLE}: the build makes the sample")
                    name = shutil.copy(SAMPLE, os.path.join(self.workdir, "help.hlp"))
                else:
                    name = self.write_file("help.hlp", data)
                cells = self.viewer_cells(os.path.basename(name), length, page)
                expected, actual = self.oracle(cells), self.drawn(name, length, page)
                self.assertEqual(actual[:2], (720, 400))
                self.assertEqual(expected[:2], (720, 400))
                self.assertIsNone(first_difference(actual, expected), "tomepeek-hlp's picture, then ansilove's")


if __name__ == "__main__":
    unittest.main()
