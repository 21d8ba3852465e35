# SPDX-License-Identifier: MIT
"""Keys as a terminal inside tmux sends them: every byte in every locale, the
modified keys of xterm and rxvt, and key sequences that never complete."""
import os
import shutil
import subprocess
import unittest

from harness import TerminalTest, numbered


class Keys(TerminalTest):
    def start(self, env=None):
        self.write_file("help.hlp", numbered(100))
        pane = self.run_viewer("help.hlp", "1", env=env)
        self.wait_for_page(pane, 1)
        return pane

    def wait_for_page(self, pane, page, after="the start"):
        return pane.wait_for(lambda s: s[0][9:].startswith(f"Screen: {page} "),
                             what=f"page {page} after {after}")

    def press(self, pane, key, page):
        """One key, then the page it leads to. The next key goes only once
        the page shows, so two keys never reach the program in one write."""
        if isinstance(key, bytes):
            pane.tmux("send-keys", "-H", *(f"{b:02x}" for b in key))
        else:
            pane.keys(key)
        self.wait_for_page(pane, page, repr(key))

    def leave_on_page(self, pane, page):
        pane.keys("Escape")
        self.assertEqual(self.status(), 0)
        self.assertTrue(pane.screen()[0][9:].startswith(f"Screen: {page} "),
                        "no key came twice or got lost")

    def latin1_locale(self):
        """A Latin-1 locale compiled into the scratch folder, if the system can."""
        if shutil.which("localedef") is None:
            return None
        folder = os.path.join(self.workdir, "locales")
        os.makedirs(folder, exist_ok=True)
        made = os.path.join(folder, "en_US.ISO-8859-1")
        subprocess.run(["localedef", "-f", "ISO-8859-1", "-i", "en_US", made],
                       capture_output=True, timeout=60)
        if not os.path.isdir(made):
            return None
        return {"LOCPATH": folder, "LANG": "en_US.ISO-8859-1", "LC_ALL": "en_US.ISO-8859-1"}

    def test_every_byte_is_a_key_in_every_locale(self):
        locales = {"C": {"LANG": "C", "LC_ALL": "C"}, "POSIX": {"LANG": "POSIX", "LC_ALL": "POSIX"},
                   "UTF-8": {}}
        latin1 = self.latin1_locale()
        if latin1 is not None:
            locales["Latin-1"] = latin1
        for name, env in locales.items():
            with self.subTest(locale=name):
                self.forget_run()
                pane = self.start(env)
                utf8 = name == "UTF-8"
                # e with acute in Latin-1; in UTF-8 a byte that starts no whole character
                self.press(pane, b"\xe9", 2)
                # e with acute in UTF-8: one character there, two bytes elsewhere
                after = 3 if utf8 else 4
                self.press(pane, b"\xc3\xa9", after)
                self.press(pane, b"\xff", after + 1)
                self.leave_on_page(pane, after + 1)

    def test_ctrl_and_alt_make_page_up_another_key_and_shift_does_not(self):
        pane = self.start()
        steps = [("C-PPage", 2), ("M-PPage", 3), ("C-S-PPage", 4), ("M-C-PPage", 5),
                 ("S-PPage", 4), ("C-Home", 5), ("C-End", 6), ("C-NPage", 7), ("C-Left", 8),
                 ("C-Right", 9),
                 # rxvt: Ctrl, Ctrl+Shift and Alt (an ESC before the key) are other keys
                 (b"\x1b[5^", 10), (b"\x1b[5@", 11), (b"\x1b\x1b[5~", 12),
                 # rxvt's Shift+PgUp is PgUp
                 (b"\x1b[5$", 11), ("PPage", 10)]
        for key, page in steps:
            self.press(pane, key, page)
        self.leave_on_page(pane, 10)

    def test_a_sequence_that_never_completes_is_a_key_and_swallows_none(self):
        pane = self.start()
        # Alt+[, Alt+Shift+O, Alt+], Alt+Shift+P: the start of a sequence, alone
        steps = [("M-[", 2), ("x", 3), ("M-O", 4), ("y", 5), ("M-]", 6), ("M-P", 7),
                 (b"\x1b[5", 8), ("PPage", 7)]
        for key, page in steps:
            self.press(pane, key, page)
        self.leave_on_page(pane, 7)


if __name__ == "__main__":
    unittest.main()
