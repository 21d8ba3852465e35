# SPDX-License-Identifier: MIT
"""Instructions per page turn under callgrind, and where they go. The viewer
runs in a pty of its own so that every key gets its frame: N and 2N turns,
the difference divided by N.

    python3 bench/callgrind.py VIEWER FIXTURE_DIR [N]

The breakdown charges every instruction to the source file it comes from
(the viewer is built with debug information, so code inlined across files
keeps its own file), and a library call to the file that makes it: a read's
system call wrapper counts as the read, a memcpy in the renderer as the
renderer's. The system calls themselves run in the kernel, outside the count.
"""
import collections
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from ptyrun import Session  # noqa: E402

FIXTURES = {"numbered": "num-100000.hlp", "help text": "help-100000.hlp"}

# Where a turn goes, by the source files of the work.
CATEGORIES = [
    ("reads", ("helpfile/",)),
    ("model writes", ("console/screen.cpp", "console/console_ops", "console/real",
                      "console/number_text", "viewer/", "main.cpp")),
    ("diff", ("terminal/output/row_diff",)),
    ("encoding", ("terminal/output/renderer", "terminal/output/cursor_moves", "terminal/output/cursor_address",
                  "terminal/output/rendition", "terminal/output/packed_glyphs", "terminal/output/frame_output",
                  "console/glyph_text")),
    ("the write", ("terminal/session/fd_io", "terminal/session/tty_terminal")),
    ("keys", ("terminal/keys/key_decoder", "terminal/keys/escape_keys", "console/terminal")),
]


def _project_file(path):
    """The file's path below src/ (the build's copies of headers included),
    or None for code that is not the viewer's own."""
    for marker in ("/src/", "/include/"):
        at = path.rfind(marker)
        if at >= 0 and "/usr/" not in path[:at + 1]:
            rest = path[at + len(marker):]
            if marker == "/include/":  # build-bench/include/console/console/screen.h
                rest = rest.split("/", 1)[1] if "/" in rest else rest
            return rest
    return None


def charged_costs(path):
    """Instructions per source file of the viewer, library calls charged to
    the caller's file; plus the program's total."""
    files, functions = {}, {}
    costs = collections.Counter()
    calls = []  # (file charged, callee, inclusive cost) of calls from the viewer's code
    function_project = collections.defaultdict(bool)  # function name: the viewer's own
    function_file = current_file = None
    function = callee = None
    in_project = call_pending = False
    total = 0

    def name(table, value):
        m = re.match(r"\((\d+)\)(?: (.*))?", value)
        if not m:
            return value
        if m.group(2) is not None:
            table[m.group(1)] = m.group(2)
        return table[m.group(1)]

    def charge(file):
        return _project_file(file) or _project_file(function_file)

    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            key, _, value = line.partition("=")
            if key == "fl":
                function_file = current_file = name(files, value)
            elif key in ("fi", "fe"):
                current_file = name(files, value)
            elif key == "fn":
                function = name(functions, value)
                current_file = function_file
                in_project = _project_file(function_file) is not None
                function_project[function] |= in_project
            elif key in ("cfl", "cfi"):
                name(files, value)
            elif key == "cfn":
                callee = name(functions, value)
            elif key == "calls":
                call_pending = True
            elif line[0] in "0123456789+-*":
                cost = int(line.split()[-1])
                if call_pending:
                    if in_project:
                        calls.append((charge(current_file), callee, cost))
                    call_pending = False
                elif in_project:
                    costs[charge(current_file)] += cost
            elif line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
    # A call into library code counts where it is made; the viewer's own
    # functions count their instructions themselves.
    for file, callee, cost in calls:
        if not function_project[callee]:
            costs[file] += cost
    return costs, total


def run(viewer, work, fixture, turns, env=None):
    out = tempfile.mktemp(prefix="callgrind-", suffix=".out")
    s = Session(["/usr/bin/valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                 "--log-file=/dev/null", viewer, fixture, "23"], work, env=env)
    s.output(quiet=0.3, first_timeout=60)
    for _ in range(turns):
        s.send(b" ")
        s.output(quiet=0.05, first_timeout=30)
    s.close(b"\x1b", timeout=30)
    try:
        return charged_costs(out)
    finally:
        os.unlink(out)


def category_of(file):
    for label, prefixes in CATEGORIES:
        if any(file.startswith(p) for p in prefixes):
            return label
    return "other"


def per_turn(viewer, work, fixture, n, env=None):
    """(instructions per turn, per category, per file), in the terminal
    `env` names (the default: xterm-256color)."""
    one, total_one = run(viewer, work, fixture, n, env)
    two, total_two = run(viewer, work, fixture, 2 * n, env)
    by_file = {f: (two[f] - one[f]) / n for f in set(one) | set(two)}
    by_category = collections.Counter()
    for f, cost in by_file.items():
        by_category[category_of(f)] += cost
    uncharged = (total_two - total_one) / n - sum(by_file.values())
    if abs(uncharged) >= 1:
        by_category["outside the viewer's code"] += uncharged
    return (total_two - total_one) / n, dict(by_category), by_file


def breakdown_lines(label, total, by_category, by_file, width=100):
    lines = [f"{label}: {total:,.0f} instructions per page turn"]
    for category, cost in sorted(by_category.items(), key=lambda x: -x[1]):
        files = sorted(((c, f) for f, c in by_file.items() if category_of(f) == category
                        and c >= 0.5), reverse=True)
        detail = ", ".join(f"{f} {c:,.0f}" for c, f in files[:4])
        line = f"  {category:<14} {cost:>8,.0f}  {detail}"
        lines.append(line if len(line) <= width else line[:width - 3] + "...")
    return lines


def main():
    viewer, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    for label, fixture in FIXTURES.items():
        total, by_category, by_file = per_turn(viewer, work, fixture, n)
        print("\n".join(breakdown_lines(label, total, by_category, by_file)))


if __name__ == "__main__":
    main()
