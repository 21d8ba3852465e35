"""Instructions per page turn under callgrind, the viewer in a pty of its
own so that every key gets its frame: N and 2N turns on the 100,000-record
numbered fixture, the difference divided by N.

    python3 bench/callgrind.py VIEWER FIXTURE_DIR [N]
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from ptyrun import Session  # noqa: E402


def instructions(viewer, work, turns, fixture):
    log = tempfile.mktemp(prefix="callgrind-", suffix=".log")
    s = Session(["/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                 f"--log-file={log}", viewer, fixture, "23"], work)
    s.output(quiet=0.3, first_timeout=60)
    for _ in range(turns):
        s.send(b" ")
        s.output(quiet=0.05, first_timeout=30)
    s.close(b"\x1b", timeout=30)
    with open(log) as f:
        text = f.read()
    os.unlink(log)
    return int(re.search(r"Collected : (\d+)", text).group(1))


def main():
    viewer, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    for fixture in ("num-100000.hlp", "help-100000.hlp"):
        one = instructions(viewer, work, n, fixture)
        two = instructions(viewer, work, 2 * n, fixture)
        print(f"{fixture}: {n} turns {one}, {2 * n} turns {two}, "
              f"per page turn {(two - one) // n} instructions")


if __name__ == "__main__":
    main()
