# SPDX-License-Identifier: MIT
"""What goes out is what the terminal's own entry has: no questions where
they would show as text, no sequence an entry lacks, and inside GNU screen
no direct colour whatever the entry inside it declares."""
import os
import shlex
import sys
import unittest

import ansi
from harness import BINARY, RECORDER, TerminalTest, Tmux, numbered, require_tools
from ptys import run_on_pty

# The CSI sequences the vt100 entry has: cursor address and moves, clear,
# erase, sgr0/bold/blink/rev, autowrap and keypad modes.
VT100_SGR = {"", "0", "1", "5", "7"}
VT100_MODES = {b"\x1b[?7h", b"\x1b[?7l", b"\x1b[?1h", b"\x1b[?1l"}


def vt100_lacks(seq):
    body, final = seq[2:-1].decode("latin-1"), chr(seq[-1])
    if seq in VT100_MODES:
        return False
    if final == "m":
        return any(p not in VT100_SGR for p in body.split(";"))
    return final not in "HABCDJK" or any(c not in "0123456789;" for c in body)


class EntryStrings(TerminalTest):
    def run_pages(self, term):
        self.write_file("help.hlp", numbered(12))
        env = {"PATH": "/usr/bin:/bin", "HOME": self.workdir, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "TERM": term}
        code, output, before, after = run_on_pty(["help.hlp", "5"], [b" ", b" ", b"\x1b"], self.workdir, env)
        self.assertEqual(code, 0)
        self.assertEqual(before, after)
        self.assertIn(b"RECORD 0000001", output)
        return output

    def test_terminals_that_would_show_a_question_get_none(self):
        for term in ("linux", "vt100", "vt52"):
            with self.subTest(term=term):
                output = self.run_pages(term)
                tokens = ansi.tokens(output)
                self.assertEqual([seq for kind, seq in tokens if kind == "string"], [])
                self.assertNotIn(b"\x1b[c", output)
                if term == "vt52":
                    self.assertNotIn(b"\x1b[", output)
                if term == "vt100":
                    self.assertEqual([seq for kind, seq in tokens if kind == "csi" and vt100_lacks(seq)], [])

    def test_inside_gnu_screen_an_entry_with_direct_colour_gets_no_direct_colour(self):
        require_tools(["screen"], "scripts/install-deps.sh installs GNU screen")
        self.write_file("help.hlp", numbered(12))
        record = os.path.join(self.workdir, "output.bin")
        sockets = os.path.join(self.workdir, "screens")
        os.mkdir(sockets, 0o700)
        inner = self.write_file("inner.sh", (
            f"unset COLORTERM\n{shlex.quote(sys.executable)} {shlex.quote(RECORDER)} {shlex.quote(record)} "
            f"{shlex.quote(BINARY)} help.hlp 5\necho $? > status.part\nmv status.part status\n").encode())
        pane = Tmux(self.workdir).start(f"screen -q -T xterm-direct sh {shlex.quote(inner)}",
                                        env={"SCREENDIR": sockets})
        self.panes.append(pane)
        pane.wait_for_text("RECORD 0000005")
        pane.keys("Escape")
        self.assertEqual(self.status(), 0)
        with open(record, "rb") as f:
            output = f.read()
        self.assertNotIn(b"8;2;", output)  # neither 38;2 nor 48;2
        self.assertEqual(ansi.questions(output), [])
        self.assertTrue(b"48;5;" in output or b"47m" in output or b"47;" in output, output[:400])


if __name__ == "__main__":
    unittest.main()
