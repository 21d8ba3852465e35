"""How the viewer finds the file a name stands for: as the kernel resolves it,
case-blind, and without mistaking a failed search for a missing file."""
import os
import subprocess
import unittest

import ansi
from harness import BINARY, TerminalTest, numbered, records, sanitized
from test_hostile import run_on_pty

NO_FILE = "ERROR: No file by that name found."


def tagged(tag):
    """A one-record help file that says where it lies."""
    return records(tag)


class Names(TerminalTest):
    def outcome(self, name, cwd=None):
        """(exit status, first record shown or the error line) of a headless run."""
        result = subprocess.run([BINARY, name, "5"], input=b"", capture_output=True,
                                cwd=cwd or self.workdir, start_new_session=True, timeout=10)
        rows = [row.rstrip() for row in ansi.Screen().feed(result.stdout).lines()]
        if NO_FILE in rows:
            return result.returncode, NO_FILE
        for row in rows:
            if " in module TOMEPEEK at address " in row:
                return result.returncode, row.split(" in module TOMEPEEK")[0]
        return result.returncode, rows[1]

    def make(self, relative, data=None):
        path = os.path.join(self.workdir, relative)
        os.makedirs(os.path.dirname(path) if data is not None else path, exist_ok=True)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        return path

    def test_dot_dot_leaves_where_a_link_leads(self):
        self.make("far/deep")
        self.make("far/other.hlp", tagged("FAR"))
        self.make("here/other.hlp", tagged("BESIDE THE LINK"))
        os.symlink(os.path.join(self.workdir, "far/deep"), os.path.join(self.workdir, "here/link"))
        here = os.path.join(self.workdir, "here")
        with open(os.path.join(here, "link/../other.hlp"), "rb") as f:
            self.assertEqual(f.read(), tagged("FAR"), "what the kernel says")
        self.assertEqual(self.outcome("link/../other.hlp", here), (0, "FAR"))
        self.assertEqual(self.outcome("LINK\\..\\OTHER.HLP", here), (0, "FAR"))
        self.assertEqual(self.outcome("link/../../here/other.hlp", here), (0, "BESIDE THE LINK"))

    def test_case_blind_matching_goes_back_to_the_other_spelling(self):
        self.make("SUB")
        self.make("sub/inner.hlp", tagged("IN SUB"))
        self.assertEqual(self.outcome("sub/inner.hlp"), (0, "IN SUB"))
        self.make("SUB/INNER.HLP", tagged("IN CAPITALS"))
        self.assertEqual(self.outcome("sub/inner.hlp"), (0, "IN CAPITALS"))

    def test_a_search_that_needs_too_many_folders_says_so(self):
        # "D" and "d" at each of seven levels, the file at the end of the
        # last way: 255 folders to read, more than the 64 a name gets.
        ways = [""]
        for _ in range(7):
            ways = [f"{way}/{case}" for way in ways for case in ("D", "d")]
        for way in ways:
            self.make(way.lstrip("/"))
        self.make("d/d/d/d/d/d/d/x.hlp", tagged("DEEP"))
        self.assertEqual(self.outcome("d/d/d/d/d/d/d/x.hlp"), (1, "Too many files"))
        # Two levels down, 63 folders are left: the search gets there.
        self.assertEqual(self.outcome("d/d/d/d/d/x.hlp", os.path.join(self.workdir, "d/d")),
                         (0, "DEEP"))

    @unittest.skipIf(sanitized(), "the sanitizers run out of handles first")
    def test_running_out_of_file_handles_is_no_missing_file(self):
        """However few handles the viewer may open, it never says the file
        is not there; one fewer than it needs ends in a report."""
        self.make("help.hlp", numbered(30))
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "TERM": "xterm-256color"}
        keys = [b"\x1b"] + [b"x"] * 40
        outcomes = {}
        for limit in range(4, 17):
            code, output, before, after = run_on_pty(["help.hlp", "20"], keys, self.workdir,
                                                      env, open_files=limit)
            rows = ansi.Screen().feed(output).lines()
            viewed = any(row.startswith("RECORD 0000020") for row in rows)
            reports = [row.strip() for row in rows if " in module TOMEPEEK at address " in row]
            outcomes[limit] = (code, viewed, reports, before == after)
            self.assertFalse([row for row in rows if NO_FILE in row], f"at {limit} files")
        viewing = [limit for limit, (code, viewed, _, _) in outcomes.items()
                   if code == 0 and viewed]
        self.assertTrue(viewing, outcomes)
        # One handle fewer than the viewer needs: the failure that hits first
        # is reported whole and the terminal given back.
        code, _, reports, restored = outcomes[min(viewing) - 1]
        self.assertEqual(code, 1, outcomes)
        self.assertEqual(len(reports), 1, outcomes)
        self.assertTrue(restored, "terminal modes differ after the program")


if __name__ == "__main__":
    unittest.main()
