# SPDX-License-Identifier: MIT
"""What the normal end costs: every end unwinds the stack, and a program
whose unwinder has no frame index sorts every frame entry at its first
throw, more work than the whole run besides. Counted in instructions under
callgrind, so the figure is the same on a fast machine and a slow one."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY, numbered, sanitized

UNWIND = "_Unwind_RaiseException"


def inclusive_share(profile, function):
    """The share of the run's instructions spent in function and below."""
    report = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", profile],
                            capture_output=True, text=True, check=True).stdout
    total = int(re.search(r"^\s*([\d,]+) \S*\s*PROGRAM TOTALS", report, re.M)[1].replace(",", ""))
    costs = [int(match[1].replace(",", "")) for match in
             re.finditer(r"^\s*([\d,]+) .*:" + re.escape(function) + r"\b", report, re.M)]
    return max(costs, default=0) / total


@unittest.skipIf(shutil.which("valgrind") is None or shutil.which("callgrind_annotate") is None,
                 "valgrind's callgrind is not installed")
@unittest.skipIf(sanitized(), "valgrind cannot run a program built with the sanitizers")
class EndCost(unittest.TestCase):
    def test_the_normal_end_is_a_small_part_of_the_run(self):
        with tempfile.TemporaryDirectory() as work:
            help_file = os.path.join(work, "help.hlp")
            with open(help_file, "wb") as f:
                f.write(numbered(30))
            profile = os.path.join(work, "callgrind.out")
            # Headless, so the one frame is written and the end follows at once.
            subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}",
                            BINARY, "help.hlp", "20"], cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           start_new_session=True, check=True, timeout=120)
            share = inclusive_share(profile, UNWIND)
        self.assertGreater(share, 0, "the run should end by unwinding")
        self.assertLess(share, 0.2, f"the end's unwinding took {share:.0%} of the run's instructions")


if __name__ == "__main__":
    unittest.main()
