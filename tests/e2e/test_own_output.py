# SPDX-License-Identifier: MIT
"""Standard output that is the help file itself: the viewer would write over
what it reads, so it refuses before it writes anything."""
import os
import subprocess

from harness import BINARY, TerminalTest, numbered

REFUSAL = b"tomepeek: standard output is the help file; it is left as it was\n"


class OwnOutput(TerminalTest):
    def test_without_a_terminal_the_file_is_left_as_it_was(self):
        help_file = self.write_file("help.hlp", numbered(30))
        os.link(help_file, os.path.join(self.workdir, "other.hlp"))
        for name in ("help.hlp", "HELP.HLP", "other.hlp"):  # a second name for the file too
            with open(help_file, "ab") as output:
                result = subprocess.run([BINARY, name, "20"], stdin=subprocess.DEVNULL,
                                        stdout=output, stderr=subprocess.PIPE, cwd=self.workdir,
                                        start_new_session=True, timeout=10)
            self.assertEqual((result.returncode, result.stderr), (1, REFUSAL), name)
            with open(help_file, "rb") as f:
                self.assertEqual(f.read(), numbered(30), name)
        # Any other file takes the frames as ever.
        with open(self.write_file("copy.hlp", b""), "ab") as output:
            result = subprocess.run([BINARY, "help.hlp", "20"], stdin=subprocess.DEVNULL,
                                    stdout=output, cwd=self.workdir, start_new_session=True,
                                    timeout=10)
        self.assertEqual(result.returncode, 0)
        self.assertGreater(os.path.getsize(os.path.join(self.workdir, "copy.hlp")), 0)

    # On a terminal, standard output carries only a run-time error's report;
    # that would land in the file, so the viewer refuses here too.
    def test_on_a_terminal_the_file_is_left_as_it_was(self):
        self.write_file("help.hlp", numbered(30))
        pane = self.run_viewer("help.hlp", "20", redirect=">>help.hlp")
        self.assertEqual(self.status(), 1)
        self.assert_terminal_restored()
        pane.wait_for_text(REFUSAL.decode().strip())
        with open(os.path.join(self.workdir, "help.hlp"), "rb") as f:
            self.assertEqual(f.read(), numbered(30))
