# SPDX-License-Identifier: MIT
"""Started with standard descriptors closed or few descriptors to spare, the
viewer never takes the help file for its input or output and never aborts."""
import os
import resource
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, TerminalTest, fingerprint, numbered, sanitized

NAME = "V.HLP"
ARGS = [NAME, "8"]
KEYS = b"  \x1b"


def closing(fds):
    def close():
        for fd in fds:
            os.close(fd)
    return close


def wait_until_blocked(process):
    """Until the process sleeps in poll (waiting for a key) or has ended."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and process.poll() is None:
        try:
            with open(f"/proc/{process.pid}/wchan") as f:
                if "poll" in f.read():
                    return
        except FileNotFoundError:
            return
        time.sleep(0.005)


class ClosedStandardDescriptors(unittest.TestCase):
    """Without a terminal: a closed descriptor acts as one open on /dev/null."""

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="tomepeek-fds-")
        self.path = os.path.join(self.workdir, NAME)

    def fresh_file(self):
        """Writes the help file anew; gives its fingerprint."""
        with open(self.path, "wb") as f:
            f.write(numbered(30))
        # Old times, so a write in the same clock tick would show too.
        os.utime(self.path, ns=(1_000_000_000, 2_000_000_000))
        return fingerprint(self.path)

    def tearDown(self):
        shutil.rmtree(self.workdir, ignore_errors=True)

    def run_closed(self, closed, on_null=False, command=None):
        """Exit status, stdout and stderr of a run with the descriptors in
        `closed` shut (or, with on_null, open on /dev/null) and the others on
        pipes. Keys go in once it waits for the first, so a frame has been
        drawn by then."""
        with open(os.devnull, "r+b") as null:
            def stream(fd):
                if fd in closed:
                    return null if on_null else None  # None: inherited, then closed
                return subprocess.PIPE
            process = subprocess.Popen(command or [BINARY, *ARGS], cwd=self.workdir,
                                       stdin=stream(0), stdout=stream(1), stderr=stream(2),
                                       preexec_fn=None if on_null else closing(closed),
                                       start_new_session=True)
        if process.stdin:
            wait_until_blocked(process)
        out, err = process.communicate(KEYS if process.stdin else None, timeout=20)
        return process.returncode, out, err

    def test_a_closed_descriptor_acts_as_dev_null(self):
        for closed in [(0,), (1,), (2,), (0, 1), (1, 2), (0, 1, 2)]:
            with self.subTest(closed=closed):
                before = self.fresh_file()
                self.assertEqual(self.run_closed(closed), self.run_closed(closed, on_null=True))
                self.assertEqual(fingerprint(self.path), before, "the file changed")
                self.assertEqual(os.listdir(self.workdir), [NAME])

    def test_the_file_is_read_through_a_read_only_descriptor(self):
        self.fresh_file()
        for closed in [(), (1,), (1, 2)]:
            with self.subTest(closed=closed):
                # Kept waiting for a key (stdin never ends) while it is looked at.
                process = subprocess.Popen([BINARY, *ARGS], cwd=self.workdir,
                                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL,
                                           preexec_fn=closing(closed), start_new_session=True)
                try:
                    modes = self.access_modes_of_file(process)
                finally:
                    process.kill()
                    process.wait(timeout=10)
                    process.stdin.close()
                self.assertEqual(modes, [os.O_RDONLY])

    def access_modes_of_file(self, process):
        """The access modes of the process's descriptors on the help file,
        once it has opened it."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and process.poll() is None:
            modes = []
            for fd in os.listdir(f"/proc/{process.pid}/fd"):
                try:
                    if os.readlink(f"/proc/{process.pid}/fd/{fd}") != self.path:
                        continue
                    with open(f"/proc/{process.pid}/fdinfo/{fd}") as info:
                        flags = next(line for line in info if line.startswith("flags:"))
                except FileNotFoundError:
                    continue  # closed meanwhile
                modes.append(int(flags.split()[1], 8) & os.O_ACCMODE)
            if modes:
                return modes
            time.sleep(0.01)
        self.fail("the help file was never seen open")

    def test_a_file_that_refuses_reading_fails_at_the_open(self):
        self.fresh_file()
        os.chmod(self.path, 0o200)
        command = [BINARY, *ARGS]
        if os.geteuid() == 0:
            # Root reads anything: run as nobody, the file its own.
            if not shutil.which("setpriv"):
                self.skipTest("no setpriv to run as another user")
            os.chmod(self.workdir, 0o755)
            os.chown(self.path, 65534, 65534)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]
        before = fingerprint(self.path)
        code, out, _ = self.run_closed((), command=command)
        self.assertEqual(code, 1)
        self.assertIn(b"Path/File access error in module TOMEPEEK", out)
        self.assertNotIn(b"Screen:", out, "failed at a read, after the status line")
        self.assertEqual(fingerprint(self.path), before, "the file changed")

    def test_no_dev_null_ends_before_anything_is_opened(self):
        # A socket bound over /dev/null in a mount namespace of its own:
        # opening it fails.
        sock_path = os.path.join(self.workdir, "sock")
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(sock_path)
        sock.close()
        probe = subprocess.run(["unshare", "-m", "sh", "-c", f"mount --bind {sock_path} /dev/null"],
                               capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no mount namespace here")
        before = self.fresh_file()
        script = f'mount --bind {sock_path} /dev/null && exec "$0" "$@"'
        code, _, err = self.run_closed((1,), command=["unshare", "-m", "sh", "-c", script, BINARY, *ARGS])
        self.assertEqual(code, 1)
        self.assertIn(b"tomepeek: ", err)
        self.assertIn(b"/dev/null", err)
        self.assertEqual(fingerprint(self.path), before, "the file changed")


# The sanitizers' run time makes pipes of its own to check memory, so under
# a low descriptor limit it reports errors that are not there.
class UnwritableOutput(unittest.TestCase):
    """Without a terminal the screen goes to standard output: when it cannot
    be written the run ends with the reason, not with success."""

    def test_a_screen_that_cannot_be_written(self):
        workdir = tempfile.mkdtemp(prefix="tomepeek-out-")
        self.addCleanup(shutil.rmtree, workdir, True)
        with open(os.path.join(workdir, NAME), "wb") as f:
            f.write(numbered(30))
        closed_read, closed_write = os.pipe()
        os.close(closed_read)  # the reader is gone before the first frame
        self.addCleanup(os.close, closed_write)
        full = open("/dev/full", "wb")
        self.addCleanup(full.close)
        file = open(os.path.join(workdir, "screen.txt"), "wb")
        self.addCleanup(file.close)

        def no_file_size():
            # `ulimit -f 0`; subprocess puts SIGXFSZ back at its default.
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, resource.RLIM_INFINITY))
        for what, output, limit, reason in (
                ("/dev/full", full, None, b"No space left on device"),
                ("a closed pipe", closed_write, None, b"Broken pipe"),
                ("a file under a size limit of 0", file, no_file_size, b"File too large")):
            with self.subTest(what):
                result = subprocess.run([BINARY, *ARGS], cwd=workdir, stdin=subprocess.DEVNULL,
                                        stdout=output, stderr=subprocess.PIPE, preexec_fn=limit,
                                        start_new_session=True, timeout=20)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr,
                                 b"tomepeek: cannot write the screen: " + reason + b"\n")


@unittest.skipIf(sanitized(), "the sanitizers need descriptors of their own")
class DescriptorLimits(TerminalTest):
    """On a terminal, too few descriptors end in a message, never an abort."""

    def test_too_few_descriptors_to_start(self):
        self.write_file(NAME, numbered(30))
        # 4: the terminal takes the last one; 5: one short of the signal pipe.
        for limit in (4, 5):
            with self.subTest(limit=limit):
                self.forget_run()
                self.run_viewer(*ARGS, limits=f"-n {limit}", redirect="2> err.txt")
                self.assertEqual(self.status(), 1)
                self.assert_terminal_restored()
                with open(os.path.join(self.workdir, "err.txt")) as f:
                    message = f.read()
                self.assertRegex(message, r"^tomepeek: cannot start: .*Too many open files\n$")

    def test_enough_descriptors(self):
        self.write_file(NAME, numbered(30))
        pane = self.run_viewer(*ARGS, limits="-n 7")
        pane.wait_for_text("RECORD 0000008")
        pane.keys("Escape")
        self.assertEqual(self.status(), 0)
        self.assert_terminal_restored()


if __name__ == "__main__":
    unittest.main()
