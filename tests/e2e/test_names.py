# SPDX-License-Identifier: MIT
"""How the viewer finds the file a name stands for: as the kernel resolves it,
case-blind, and without mistaking a failed search for a missing file."""
import os
import shutil
import subprocess
import unittest

import ansi
from harness import BINARY, TerminalTest, numbered, records, sanitized
from ptys import run_on_pty

NO_FILE = "ERROR: No file by that name found."


def tagged(tag):
    """A one-record help file that says where it lies."""
    return records(tag)


def unprivileged():
    """The words that run a program as an unprivileged user (none when this
    one is already), or None where there is no way to become one."""
    if os.geteuid() != 0:
        return []
    if shutil.which("setpriv"):
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    return None


def write_below(top, folders, data):
    """Makes the folders one inside the other below top, each reached from
    the one before (so their full path may be longer than a path may be),
    and help.hlp in the last; returns a descriptor of the last."""
    at = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for folder in folders:
        os.mkdir(folder, dir_fd=at)
        inner = os.open(folder, os.O_RDONLY | os.O_DIRECTORY, dir_fd=at)
        os.close(at)
        at = inner
    with open(os.open("help.hlp", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=at), "wb") as f:
        f.write(data)
    return at


class Names(TerminalTest):
    def outcome(self, name, cwd=None, prefix=(), enter=None):
        """(exit status, first record shown or the error line) of a headless
        run; enter, when given, takes the child into its current directory."""
        result = subprocess.run([*prefix, BINARY, name, "5"], input=b"", capture_output=True,
                                cwd=cwd or self.workdir, preexec_fn=enter,
                                start_new_session=True, timeout=10)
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

    # Where the kernel reaches a file from the current directory, so does
    # the viewer, whatever the directory's full path is.
    def test_a_relative_name_longer_with_its_directory_than_a_path_may_be(self):
        here = self.make("h" * 200)
        folders = [f"{n:02d}" + "f" * 248 for n in range(16)]
        write_below(here, folders, tagged("FAR DOWN"))
        name = "/".join(folders) + "/help.hlp"
        self.assertGreater(len(os.path.join(here, name)), 4096)
        self.assertLess(len(name), 4096)
        self.assertEqual(self.outcome(name, here), (0, "FAR DOWN"))
        self.assertEqual(self.outcome(name.replace("/", "\\").upper(), here), (0, "FAR DOWN"))

    def test_a_current_directory_deeper_than_a_path_may_be(self):
        folders = [f"{n:02d}" + "d" * 248 for n in range(20)]  # 5,000 bytes below the scratch folder
        deepest = write_below(self.workdir, folders, tagged("DEEP DOWN"))
        self.addCleanup(os.close, deepest)
        enter = lambda: os.fchdir(deepest)  # noqa: E731
        self.assertEqual(self.outcome("HELP.HLP", enter=enter), (0, "DEEP DOWN"))
        self.assertEqual(self.outcome(f"..\\{folders[-1]}\\HELP.HLP", enter=enter), (0, "DEEP DOWN"))

    def test_a_current_directory_under_a_folder_that_may_not_be_searched(self):
        prefix = unprivileged()
        if prefix is None:
            self.skipTest("running as root without setpriv: no way to drop privileges")
        here = self.make("shut/open")
        os.chmod(self.make("shut/open/help.hlp", tagged("INSIDE")), 0o644)
        os.chmod(here, 0o755)
        shut = os.path.dirname(here)
        os.chmod(shut, 0o000)
        try:
            self.assertEqual(self.outcome("HELP.HLP", here, prefix), (0, "INSIDE"))
        finally:
            os.chmod(shut, 0o700)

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
