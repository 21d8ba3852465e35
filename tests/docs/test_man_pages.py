# SPDX-License-Identifier: MIT
"""The manual pages as man shows them: in the C locale (ASCII) and in UTF-8,
on a terminal and in print, without a warning and so without a lost character."""
import itertools
import os
import pathlib
import re
import subprocess
import unittest

DOCS = pathlib.Path(os.environ.get("TOMEPEEK_DOCS", pathlib.Path(__file__).resolve().parents[2] / "docs"))
PAGES = sorted(DOCS.glob("*.1.in"))
LOCALES = ("C", "C.UTF-8")
DEVICES = ("utf8", "ascii", "ps")


def render(page, device, locale="C.UTF-8"):
    env = {**os.environ, "LC_ALL": locale}
    return subprocess.run(["groff", "-man", "-ww", "-T", device, str(page)],
                          env=env, capture_output=True, check=False)


class ManPages(unittest.TestCase):
    def test_every_page_renders_without_a_warning_in_every_locale_and_device(self):
        self.assertEqual(len(PAGES), 2, DOCS)
        for page, locale, device in itertools.product(PAGES, LOCALES, DEVICES):
            with self.subTest(page=page.name, locale=locale, device=device):
                result = render(page, device, locale)
                self.assertEqual(result.stderr.decode(errors="replace"), "")
                self.assertEqual(result.returncode, 0)

    def test_the_sources_are_ascii_with_every_other_character_escaped(self):
        # groff without preconv reads raw UTF-8 as Latin-1, silently.
        for page in PAGES:
            with self.subTest(page=page.name):
                for number, line in enumerate(page.read_bytes().splitlines(), 1):
                    self.assertTrue(line.isascii(), f"{page.name}:{number}: {line!r}")

    def test_the_notation_keeps_its_characters_in_ascii_as_code_points(self):
        page = DOCS / "tomepeek-hlp.1.in"
        escaped = set(re.findall(r"\\\[u([0-9A-F]{4})\]", page.read_text()))
        text = render(page, "ascii", "C").stdout.decode("ascii")
        for code in sorted(escaped - {"20AC"}):  # the euro sign has groff's own stand-in
            with self.subTest(code=code):
                self.assertIn(f"U+{code}", text)

    def test_the_viewer_page_names_every_variable_it_reads(self):
        text = re.sub(".\b", "", render(DOCS / "tomepeek.1.in", "utf8").stdout.decode())  # no overstrikes
        environment = text.split("ENVIRONMENT", 1)[1].split("EXIT STATUS", 1)[0]
        for variable in ("TERM", "TERMINFO", "TERMINFO_DIRS", "HOME", "COLORTERM", "TMUX", "STY",
                         "LC_ALL", "LC_CTYPE", "LANG", "NO_COLOR"):
            with self.subTest(variable=variable):
                self.assertRegex(environment, rf"\b{variable}\b")
        self.assertIn("tomepeek-hlp(1)", text.split("SEE ALSO", 1)[1])


if __name__ == "__main__":
    unittest.main()
