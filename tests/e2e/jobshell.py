# SPDX-License-Identifier: MIT
"""A job-control shell in miniature, for one job on the controlling terminal.

    jobshell.py COMMANDS EVENTS HOW PROGRAM ARGS...

HOW is background|foreground|background-ttou-ignored, optionally followed by
+hup-ignored or +hup-blocked. Starts the program as a job of its own, in the
background (as `program &` does) or in the foreground, optionally with
SIGTTOU ignored as a parent may leave it, and with SIGHUP ignored (nohup) or
blocked. Reads one command a line from the COMMANDS descriptor: `fg` gives
the job the terminal and continues it, `bg` continues it where it is, `kill
SIGNAME` sends the signal to the job and, as shells do, SIGCONT after it to a
stopped job, `exit` leaves the job behind. A hang-up is passed on to the job
as shells do: SIGHUP, and SIGCONT to a stopped job. Writes events a line to
the EVENTS descriptor: `started PID`,
`stopped SIGNAME` (the shell then takes the terminal back, as shells do),
`continued` once SIGCONT is sent, and `ended CODE SECONDS`: the exit status in
the shell's form (128 + signal) and the processor time the job used."""
import os
import select
import signal
import sys

commands, events, how, program = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
how, _, hup = how.partition("+hup-")
tty = os.open("/dev/tty", os.O_RDWR)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
stopped = False


def give_terminal_to(group):
    try:
        os.tcsetpgrp(tty, group)
    except OSError:
        pass  # hung up


def tell(line):
    os.write(events, (line + "\n").encode())


pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    if how == "foreground":
        os.tcsetpgrp(tty, os.getpid())
    # What Python ignores for itself, a shell's job gets at its defaults.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    if how != "background-ttou-ignored":
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    if hup == "ignored":
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
    elif hup == "blocked":
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGHUP})
    os.execvp(program[0], program)
try:
    os.setpgid(pid, pid)
    if how == "foreground":
        os.tcsetpgrp(tty, pid)
except OSError:
    pass  # the child got there first


def hang_up(*_):
    os.killpg(pid, signal.SIGHUP)
    if stopped:
        os.killpg(pid, signal.SIGCONT)


signal.signal(signal.SIGHUP, hang_up)
tell(f"started {pid}")
pending = b""
while True:
    done, status, usage = os.wait4(pid, os.WNOHANG | os.WUNTRACED)
    if done and os.WIFSTOPPED(status):
        stopped = True
        give_terminal_to(os.getpgrp())
        tell(f"stopped {signal.Signals(os.WSTOPSIG(status)).name}")
    elif done:
        code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)
        give_terminal_to(os.getpgrp())
        tell(f"ended {code} {usage.ru_utime + usage.ru_stime:.3f}")
        break
    ready, _, _ = select.select([commands], [], [], 0.01)
    if ready:
        pending += os.read(commands, 256)
    while b"\n" in pending:
        line, pending = pending.split(b"\n", 1)
        words = line.decode().split()
        if words[0] == "exit":
            sys.exit(0)
        if words[0] == "kill":
            os.killpg(pid, getattr(signal, words[1]))
        if words[0] == "fg":
            give_terminal_to(pid)
        if words[0] in ("fg", "bg") or (words[0] == "kill" and stopped):
            stopped = False
            os.killpg(pid, signal.SIGCONT)
            tell("continued")
