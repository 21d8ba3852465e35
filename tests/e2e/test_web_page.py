# SPDX-License-Identifier: MIT
"""The help-file tool's web page in a real browser: each screen's text as the
viewer shows it in tmux, the PC's colours in a screenshot, box-drawing lines
unbroken across rows, paging by keys, and nothing asked of any address."""
import base64
import hashlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import png_pixels
import screens
from harness import TerminalTest, records

HERE = os.path.dirname(os.path.abspath(__file__))
HLP = os.environ.get("TOMEPEEK_HLP", os.path.join(HERE, "..", "..", "build", "tomepeek-hlp"))
READER = os.path.join(HERE, "..", "xterm", "web_page.js")
PAGE_LENGTH = 20
GREY, BLACK, WHITE = (0xAA, 0xAA, 0xAA), (0, 0, 0), (0xFF, 0xFF, 0xFF)

# Three pages of 20: a line (byte 0xB3) down the first page's records with
# the characters HTML gives meaning to; control codes that act on the screen
# (a tab that pushes the record on to the next row, cursor right, a NUL shown
# as a blank) on the second.
FIXTURE = records(*[b"    \xb3 row %02d <b>&amp;</b>" % n for n in range(1, 21)],
                  b"tab\tstop, \x1c\x1cright, nul \x00.",
                  *[b"page two, record %02d" % n for n in range(22, 41)],
                  *[b"last page, record %02d" % n for n in range(41, 46)])


def setUpModule():
    # Run by hand without puppeteer-core or the browser, the test steps aside;
    # under the test command, which installs both, it must have them.
    modules = screens.xterm_modules()
    missing = [name for name, there in [
        ("node", shutil.which("node")),
        ("puppeteer-core", modules and os.path.isdir(os.path.join(modules, "puppeteer-core"))),
        ("chromium-headless-shell", shutil.which("chromium-headless-shell"))] if not there]
    if not missing:
        return
    if os.environ.get("TOMEPEEK_XTERM_MODULES"):
        raise RuntimeError(f"{' and '.join(missing)} missing: scripts/install-deps.sh installs the browser, "
                           "npm ci in tests/xterm puppeteer-core")
    raise unittest.SkipTest(f"{' and '.join(missing)} is not installed: bash scripts/test.sh installs it "
                            "(or run npm ci in tests/xterm)")


def screenshot_pixels(path):
    """Rows of (r, g, b), as the browser's screenshot has them."""
    with open(path, "rb") as f:
        _, _, rows = png_pixels.pixels(f.read())
    return [[(colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF) for colour in row] for row in rows]


class WebPage(TerminalTest):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tomepeek-web-page-")
        help_file = os.path.join(cls.folder, "help.hlp")
        with open(help_file, "wb") as f:
            f.write(FIXTURE)
        cls.page = os.path.join(cls.folder, "help.html")
        made = subprocess.run([HLP, "html", help_file, cls.page, "--page-length", str(PAGE_LENGTH)],
                              capture_output=True, text=True, timeout=60)
        if made.returncode != 0:
            raise AssertionError(f"tomepeek-hlp html: {made.returncode} {made.stderr}")
        shot = os.path.join(cls.folder, "shot.png")
        keys = ["PageUp", "Escape", "Space", "PageUp", "PageDown", "Enter", "x", "Space"]
        read = subprocess.run(["node", READER, shutil.which("chromium-headless-shell"), cls.page, shot, *keys],
                              capture_output=True, text=True, timeout=120,
                              env={**os.environ, "NODE_PATH": screens.xterm_modules()})
        if read.returncode != 0:
            raise AssertionError(f"the browser: {read.stderr}")
        cls.reading = json.loads(read.stdout)
        cls.keys = keys
        cls.pixels = screenshot_pixels(shot)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def viewer_screens(self):
        """The viewer's own screens of the same file, page by page, from tmux."""
        help_file = self.write_file("help.hlp", FIXTURE)
        pane = self.run_viewer(help_file, str(PAGE_LENGTH))
        shown = []
        for last in (20, 40, 60):
            rows = pane.wait_for(lambda s, last=last: f"Line: {last} " in s[0], what=f"Line: {last}")
            shown.append([row.rstrip() for row in rows])
            pane.keys("Space")
        return shown

    @staticmethod
    def rows_of(screen):
        rows = screen["text"].split("\n")
        return [row.rstrip() for row in rows[:-1]] if rows[-1] == "" else rows

    def test_every_screen_is_the_viewers_in_order_with_scripts_and_without(self):
        viewer = self.viewer_screens()
        plain = self.reading["noScript"]
        self.assertEqual([s["label"] for s in plain], ["Screen 1", "Screen 2", "Screen 3"])
        for number, (screen, expected) in enumerate(zip(plain, viewer), start=1):
            with self.subTest(screen=number):
                self.assertEqual(self.rows_of(screen), expected)
        self.assertEqual(self.reading["shown"][0], [plain[0]], "scripts show the first screen alone")

    def test_keys_page_like_the_viewer(self):
        # PgUp on the first screen and Esc stay; past the last, it stays.
        expected = [1, 1, 1, 2, 1, 2, 3, 3, 3]
        shown = [[s["label"] for s in after] for after in self.reading["shown"]]
        self.assertEqual(shown, [[f"Screen {n}"] for n in expected],
                         "after loading, then " + ", ".join(self.keys))
        self.assertEqual(self.reading["shown"][3][0], self.reading["noScript"][1])

    def test_the_page_asks_for_nothing_but_itself(self):
        self.assertEqual(set(self.reading["requests"]), {"file://" + os.path.abspath(self.page)})
        with open(self.page, encoding="utf-8") as f:
            html = f.read()
        # The script runs under the page's policy only with its own digest.
        script = re.search(r"<script>(.*?)</script>", html, re.S).group(1)
        digest = base64.b64encode(hashlib.sha256(script.encode()).digest()).decode()
        self.assertIn(f"script-src 'sha256-{digest}'", html)

    def box(self, row, column):
        x, y, width, height = self.reading["cells"][row]["boxes"][column]
        return round(x), round(y), round(width), round(height)

    def pixels_in(self, pixels, row, columns):
        found = set()
        for column in columns:
            x, y, width, height = self.box(row, column)
            found |= {pixels[j][i] for j in range(y, y + height) for i in range(x, x + width)}
        return found

    def test_the_pc_colours_in_a_screenshot(self):
        pixels = self.pixels
        cells = self.reading["cells"]
        status, record = cells[0]["text"], cells[1]["text"]
        self.assertTrue(status.startswith("TOMEPEEK Screen: 1") and record.startswith("    \u2502 row 01"))

        def middle(row, column):
            x, y, width, height = self.box(row, column)
            return pixels[y + height // 2][x + width // 2]

        self.assertEqual(middle(0, status.index(": 1") + 1), GREY, "a blank of the status line")
        self.assertEqual(middle(1, 0), BLACK, "a blank of a record")
        self.assertIn(WHITE, self.pixels_in(pixels, 0, range(len("TOMEPEEK"))), "the name")
        self.assertIn(BLACK, self.pixels_in(pixels, 0, range(9, 9 + len("Screen"))), "the status line's text")
        self.assertIn(GREY, self.pixels_in(pixels, 1, range(7, 7 + len("row"))), "a record's text")

    def test_a_box_drawing_line_is_unbroken_down_twenty_records(self):
        pixels = self.pixels
        column = 4
        self.assertEqual({self.reading["cells"][row]["text"][column] for row in range(1, 21)}, {"\u2502"})
        x, top, width, height = self.box(1, column)
        bottom = self.box(20, column)[1] + height

        def lit(i, j):
            return max(pixels[j][i]) >= 0x55

        # The glyph's stroke: the pixel column lit most in the first cell.
        stroke = max(range(x, x + width), key=lambda i: sum(lit(i, j) for j in range(top, top + height)))
        gaps = [j for j in range(top + height // 2, bottom - height // 2) if not lit(stroke, j)]
        self.assertEqual(gaps, [], f"unlit pixels at x={stroke} in rows {top}-{bottom}")


if __name__ == "__main__":
    unittest.main()
