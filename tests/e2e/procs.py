# SPDX-License-Identifier: MIT
"""What /proc says of a process: its name, state, CPU time and relatives."""
import os

TICKS = os.sysconf("SC_CLK_TCK")


def stat_fields(pid):
    """The command name and the fields after it in /proc/PID/stat (the
    state first)."""
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    name = text[text.index("(") + 1:text.rindex(")")]
    return name, text.rsplit(")", 1)[1].split()


def processes():
    """(pid, command name, the fields after it) of every process there is."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                name, fields = stat_fields(int(entry))
            except (FileNotFoundError, ProcessLookupError, ValueError):
                continue
            yield int(entry), name, fields


def process_state(pid):
    """The state letter ("S", "T", "Z" ...), or None once it is gone."""
    try:
        return stat_fields(pid)[1][0]
    except FileNotFoundError:
        return None


def cpu_seconds(pid):
    """User and system time spent so far."""
    fields = stat_fields(pid)[1]
    return (int(fields[11]) + int(fields[12])) / TICKS
