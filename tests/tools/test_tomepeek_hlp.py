# SPDX-License-Identifier: MIT
"""The help-file tool, run as a user runs it: its refusals, its round trips,
and its glyph table against the viewer's."""
import importlib.machinery
import importlib.util
import os
import random
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.environ.get("TOMEPEEK_HLP", os.path.join(HERE, "..", "..", "tools", "tomepeek-hlp"))
TABLE = os.environ.get("TOMEPEEK_CODE_PAGE_437_TABLE")


def load_tool():
    loader = importlib.machinery.SourceFileLoader("tomepeek_hlp", TOOL)
    spec = importlib.util.spec_from_loader("tomepeek_hlp", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


hlp = load_tool()


class Scratch(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def run_tool(self, *args):
        return subprocess.run([sys.executable, TOOL, *args], capture_output=True, cwd=self.folder.name,
                              timeout=60)


class Refusals(Scratch):
    CASES = [
        ("a character code page 437 lacks", "price: 5 €\n".encode(),
         "notes.txt:1:10: '€' (U+20AC) is not in code page 437"),
        ("Latin-1 input", b"ok\ncaf\xe9\n", "notes.txt:2:4: byte 0xE9 is not UTF-8"),
        ("an 81-column line", b"x" * 81 + b"\n", "notes.txt:1:81: 'x' (U+0078) is past column 80"),
        ("a tab pushing the line past 80", b"x" * 75 + b"\tyz\n",
         "notes.txt:1:81: 'y' (U+0079) is past column 80, after tabs are expanded to 8-column stops"),
        ("a tab past column 80", b"x" * 80 + b"\t\n", "notes.txt:1:81: a tab (U+0009) reaches past column 80"),
        ("the glyph of a control byte", "up ▲\n".encode(),
         "notes.txt:1:4: '▲' (U+25B2) is the glyph of byte 30, which acts as cursor up on the screen"),
        ("a raw control character", b"ring \x07\n", "notes.txt:1:6: U+0007 is a control character"),
        ("a line end from another system", b"one\r\n", "notes.txt:1:4: U+000D"),
        ("the short-record mark before the last line", "ab\u2404\ncd\n".encode(),
         "notes.txt:1:3: '\u2404' (U+2404) ends a short last record"),
    ]

    def test_each_refusal_is_one_message_and_leaves_no_file(self):
        for what, text, message in self.CASES:
            with self.subTest(what):
                with open(self.path("notes.txt"), "wb") as source:
                    source.write(text)
                result = self.run_tool("make", "notes.txt", "notes.hlp")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(message), lines[0])
                self.assertEqual(sorted(os.listdir(self.folder.name)), ["notes.txt"])

    def test_a_refusal_leaves_an_older_help_file_as_it_was(self):
        with open(self.path("notes.hlp"), "wb") as old:
            old.write(b"old")
        with open(self.path("notes.txt"), "wb") as source:
            source.write("€\n".encode())
        self.assertEqual(self.run_tool("make", "notes.txt", "notes.hlp").returncode, 1)
        with open(self.path("notes.hlp"), "rb") as old:
            self.assertEqual(old.read(), b"old")

    def test_a_missing_file_or_folder_is_one_message_not_a_traceback(self):
        with open(self.path("notes.txt"), "wb") as source:
            source.write(b"fine\n")
        for args, missing in ((["make", "absent.txt", "out.hlp"], "absent.txt"),
                              (["text", "absent.hlp"], "absent.hlp"),
                              (["make", "notes.txt", "absent/out.hlp"], "absent/out.hlp")):
            with self.subTest(args):
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), f"tomepeek-hlp: {missing}: No such file or directory\n")


class Making(Scratch):
    def test_records_are_code_page_437_padded_with_blanks_and_tabs_expanded(self):
        with open(self.path("notes.txt"), "wb") as source:
            source.write("a\tb ☺\n\n╔═╗ \u2409\u2400\n".encode())
        result = self.run_tool("make", "notes.txt", "notes.hlp")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        with open(self.path("notes.hlp"), "rb") as made:
            self.assertEqual(made.read(), (b"a       b \x01".ljust(80) + b" " * 80 + b"\xc9\xcd\xbb \x09\x00".ljust(80)))


class RoundTrips(unittest.TestCase):
    def test_any_file_comes_back_byte_for_byte(self):
        generator = random.Random(437)
        samples = [b"", b"\x00" * 80, bytes(range(256)), b" " * 79, b"\x0d\x0a" * 41, b"\xff" * 80 + b" "]
        for _ in range(500):
            length = generator.choice([generator.randrange(0, 400), 80 * generator.randrange(1, 5)])
            alphabet = generator.choice([range(256), b" \x00\t\n\r", b"ab "])
            samples.append(bytes(generator.choice(alphabet) for _ in range(length)))
        for data in samples:
            text = hlp.help_file_to_text(data)
            self.assertEqual(hlp.text_to_help_file(text), data, data)

    def test_accepted_text_comes_back_but_for_trailing_blanks_and_tabs(self):
        accepted = [c for c in map(chr, range(0x20, 0x2600)) if c in hlp.GLYPH_BYTES and c != " "]
        generator = random.Random(80)
        for _ in range(300):
            lines = ["".join(generator.choice(accepted + [" "] * 8) for _ in range(generator.randrange(0, 81)))
                     for _ in range(generator.randrange(0, 6))]
            if lines and lines[-1] and generator.random() < 0.3:
                lines[-1] = lines[-1][:79] + "\u2404"
            text = "".join(line + "\n" for line in lines).encode()
            back = hlp.help_file_to_text(hlp.text_to_help_file(text)).decode()
            expected = [line if line.endswith("\u2404") else line.rstrip(" ") for line in lines]
            self.assertEqual(back.split("\n")[:-1], expected)
        self.assertEqual(hlp.help_file_to_text(hlp.text_to_help_file(b"a\tb\n")), b"a       b\n")


@unittest.skipUnless(TABLE, "the viewer's glyph table is printed by the build (run under ctest)")
class SameGlyphs(unittest.TestCase):
    def test_the_tool_and_the_viewer_show_every_byte_alike(self):
        printed = subprocess.run([TABLE], capture_output=True, text=True, check=True, timeout=60).stdout
        viewer = {int(byte, 16): chr(int(code, 16)) for byte, code in (line.split() for line in printed.splitlines())}
        self.assertEqual(viewer, dict(enumerate(hlp.GLYPHS)))


if __name__ == "__main__":
    unittest.main()
