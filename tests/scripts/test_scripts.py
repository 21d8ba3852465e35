# SPDX-License-Identifier: MIT
"""The user's scripts against stand-ins for apt-get, dpkg and cmake on PATH:
installing while another package manager holds its lock, and what the sample
viewer says while it builds."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import textwrap
import threading
import time
import unittest

SOURCE = pathlib.Path(os.environ.get("TOMEPEEK_SOURCE", pathlib.Path(__file__).resolve().parents[2]))
HOLDER = "held by process 4242 (unattended-upgr)"

# Like apt-get 2.6: update gives up at once on a held lock; install waits for
# it up to DPkg::Lock::Timeout, saying so at each try. The lock is held while
# the file $FAKE_APT_LOCK exists.
FAKE_APT_GET = textwrap.dedent(f"""\
    #!/usr/bin/env python3
    import os, sys, time
    args = sys.argv[1:]
    timeout = next((int(a.split("=", 1)[1]) for a in args if a.startswith("DPkg::Lock::Timeout=")), 0)
    locked = lambda: os.path.exists(os.environ["FAKE_APT_LOCK"])
    if "update" in args:
        if locked():
            print("E: Could not get lock /var/lib/apt/lists/lock. It is {HOLDER}")
            sys.exit(100)
        print("Get:1 http://deb.debian.org/debian bookworm InRelease [151 kB]")
        sys.exit(0)
    end = time.monotonic() + timeout
    while locked() and time.monotonic() < end:
        print("Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend. It is {HOLDER}...",
              flush=True)
        time.sleep(0.5)
    if locked():
        print("E: Could not get lock /var/lib/dpkg/lock-frontend. It is {HOLDER}")
        sys.exit(100)
    print("Setting up cmake (3.25.1-1) ...")
    if os.environ.get("FAKE_APT_FAIL"):
        print("E: Sub-process /usr/bin/dpkg returned an error code (1)")
        sys.exit(100)
    """)


def write_tool(folder, name, text):
    path = folder / name
    path.write_text(text)
    path.chmod(0o755)


class ScratchTree(unittest.TestCase):
    """A copy of the scripts with stand-in tools first on PATH."""

    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.root)
        shutil.copytree(SOURCE / "scripts", self.root / "scripts")
        self.bin = self.root / "bin"
        self.bin.mkdir()
        write_tool(self.bin, "sudo", '#!/bin/sh\nexec "$@"\n')
        self.env = {**os.environ, "PATH": f"{self.bin}:{os.environ['PATH']}"}

    def run_script(self, *command, **env):
        started = time.monotonic()
        result = subprocess.run(["bash", *command], cwd=self.root, env={**self.env, **env},
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60, check=False)
        return result.returncode, result.stdout.decode(), time.monotonic() - started


class InstallDeps(ScratchTree):
    def setUp(self):
        super().setUp()
        write_tool(self.bin, "dpkg", "#!/bin/sh\nexit 1\n")  # nothing is installed
        write_tool(self.bin, "apt-get", FAKE_APT_GET)
        self.lock = self.root / "lock"
        self.env["FAKE_APT_LOCK"] = str(self.lock)

    def hold_lock_for(self, seconds):
        self.lock.touch()
        release = threading.Timer(seconds, self.lock.unlink)
        release.start()
        self.addCleanup(release.cancel)

    def test_a_held_lock_is_waited_for_and_said_once_and_the_log_stays_out(self):
        self.hold_lock_for(2.5)
        status, output, seconds = self.run_script("scripts/install-deps.sh", "build", TOMEPEEK_APT_LOCK_WAIT="30")
        self.assertEqual(status, 0, output)
        self.assertGreater(seconds, 2.5)
        lines = output.splitlines()
        self.assertTrue(lines[0].startswith("installing: cmake ninja-build g++ "), lines[0])
        self.assertEqual(lines[1:], [f"another package manager holds its lock ({HOLDER}); "
                                     "waiting for it, at most 30 s"])

    def test_the_wait_is_bounded_and_a_failure_shows_the_log(self):
        cases = [("lock never released", {"TOMEPEEK_APT_LOCK_WAIT": "2"}, True, "Could not get lock"),
                 ("install fails", {"FAKE_APT_FAIL": "1"}, False, "returned an error code")]
        for name, env, locked, cause in cases:
            with self.subTest(name):
                if locked:
                    self.lock.touch()
                status, output, seconds = self.run_script("scripts/install-deps.sh", "build", **env)
                self.lock.unlink(missing_ok=True)
                self.assertNotEqual(status, 0, output)
                self.assertLess(seconds, 10)
                self.assertIn(cause, output)
                self.assertEqual("Setting up" in output, not locked)
                self.assertIn("apt-get failed (status 100)", output.splitlines()[-1])

    def test_nothing_missing_runs_no_apt_get(self):
        write_tool(self.bin, "dpkg", "#!/bin/sh\nexit 0\n")
        write_tool(self.bin, "apt-get", "#!/bin/sh\necho apt-get ran\nexit 1\n")
        self.assertEqual(self.run_script("scripts/install-deps.sh", "build")[:2], (0, ""))


class ViewSample(ScratchTree):
    def setUp(self):
        super().setUp()
        write_tool(self.bin, "dpkg", "#!/bin/sh\nexit 0\n")  # everything is installed
        # Ninja writes its progress to standard output.
        write_tool(self.bin, "cmake", textwrap.dedent("""\
            #!/bin/sh
            [ "$1" = --build ] || { echo "-- Configuring done"; exit 0; }
            echo "[1/2] Building CXX object CMakeFiles/tomepeek.dir/src/main.cpp.o"
            echo "[2/2] Linking CXX executable tomepeek"
            mkdir -p build-release
            printf '#!/bin/sh\\necho "the screen of $*"\\n' >build-release/tomepeek
            chmod +x build-release/tomepeek
            """))

    def test_it_says_what_it_does_and_shows_the_build_before_the_screen(self):
        status, output, _ = self.run_script("scripts/view-sample.sh")
        self.assertEqual(status, 0, output)
        lines = output.splitlines()
        self.assertRegex(lines[0], r"^view-sample: building the viewer .*then showing the sample$")
        self.assertEqual(lines[1:], ["[1/2] Building CXX object CMakeFiles/tomepeek.dir/src/main.cpp.o",
                                     "[2/2] Linking CXX executable tomepeek",
                                     "the screen of build-release/tomepeek.hlp 23"])

    def test_only_the_screen_goes_to_standard_output(self):
        result = subprocess.run(["bash", "scripts/view-sample.sh", "5"], cwd=self.root, env=self.env,
                                capture_output=True, timeout=60, check=False)
        self.assertEqual(result.stdout.decode(), "the screen of build-release/tomepeek.hlp 5\n")
        self.assertIn("[2/2] Linking CXX executable tomepeek", result.stderr.decode())


if __name__ == "__main__":
    unittest.main()
