# SPDX-License-Identifier: MIT
"""Side-by-side benchmark of the viewer against less -X -S (and cat), with
floor programs in the same pseudo-terminal. Usage:

    bench.py --viewer BIN [--dynamic BIN] [--cxx-floor BIN] --floor BIN --work DIR [--quick]
             [--json FILE] [--colours direct|256|16|none]

--dynamic names the plain, dynamically linked build, timed beside the tuned
static one on the first page, the page turn and memory. --cxx-floor names the
"line" floor linked to the shared C++ library: what loading that library
alone costs, the least any dynamic C++ program pays before its first byte.

--colours picks the terminal the programs are told they run in, and so the
viewer's colour form (default 256: xterm-256color).

Times are medians of runs that take turns with each other; a ratio is the
claim, not a time (the machine is shared). Bytes are what the terminal gets.
"""
import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import callgrind  # noqa: E402
import fixtures  # noqa: E402
from bound import ansi, cells_of, cursor_of, first_frame_bound, lower_bound, setup_length  # noqa
from ptyrun import Session, clean_env, now  # noqa: E402

PAGE = 23
SPACE = b" "
PGUP = b"\x1b[5~"
ESC = b"\x1b"
COLOUR_FORMS = {
    "direct": {"TERM": "xterm-256color", "COLORTERM": "truecolor"},
    "256": {"TERM": "xterm-256color"},
    "16": {"TERM": "xterm"},
    "none": {"TERM": "vt100"},
}
BYTES_OVER_LEAST = 1.05
LONG_PAGE_OVER_READS = 1.25
TABLE_WIDTH = 100
SHORT = {"numbered": "num", "help text": "help"}


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def p90(xs):
    if not xs:
        return float("nan")
    s = sorted(xs)
    return s[min(len(s) - 1, int(round(0.9 * (len(s) - 1))))]


def yes(ok):
    return "yes" if ok else "NO"


class Bench:
    def __init__(self, args):
        self.viewer = os.path.abspath(args.viewer)
        self.dynamic = os.path.abspath(args.dynamic) if args.dynamic else None
        self.floor = os.path.abspath(args.floor)
        self.cxx_floor = os.path.abspath(args.cxx_floor) if args.cxx_floor else None
        self.work = os.path.abspath(args.work)
        self.quick = args.quick
        self.colours = args.colours
        self.env = {**clean_env(), **COLOUR_FORMS[args.colours]}
        self.setup = setup_length(self.env["TERM"])
        self.results = {"quick": self.quick, "page_length": PAGE, "colours": args.colours}
        self.rows = []  # the printed table
        self.notes = []  # printed under it
        self.less = "/usr/bin/less"
        self.cat = "/bin/cat"

    def row(self, figure, tomepeek="", less="", cat="", floor="", ratio="", target="", met=""):
        self.rows.append((figure, tomepeek, less, cat, floor, ratio, target, met))

    # programs -----------------------------------------------------------
    def tp(self, hlp, page=PAGE, viewer=None):
        return Session([viewer or self.viewer, os.path.basename(hlp), str(page)], self.work, env=self.env)

    def dynamic_too(self, hlp):
        """The plain build's session maker, when there is one to time."""
        return [("dynamic", lambda: self.tp(hlp, viewer=self.dynamic))] if self.dynamic else []

    def cxx_floor_too(self):
        if not self.cxx_floor:
            return []
        return [("c++ floor", lambda: Session([self.cxx_floor, "line"], self.work, env=self.env))]

    def lesser(self, txt):
        return Session([self.less, "-X", "-S", os.path.basename(txt)], self.work, env=self.env)

    def floor_of(self, *args):
        return Session([self.floor, *args], self.work, env=self.env)

    # figures ------------------------------------------------------------
    def first_page(self, name, hlp, txt, rounds):
        makers = [("floor", lambda: self.floor_of("line")), ("tomepeek", lambda: self.tp(hlp)),
                  ("less", lambda: self.lesser(txt))] + self.dynamic_too(hlp) + self.cxx_floor_too()
        times = {label: [] for label, _ in makers}
        sizes = {"tomepeek": [], "less": []}
        shown = None
        for _ in range(rounds):
            for label, make in makers:
                s = make()
                out, last = s.output()
                if last is not None:
                    times[label].append((last - s.started) * 1e3)
                if label in sizes:
                    sizes[label].append(len(out))
                if label == "tomepeek" and shown is None:
                    shown = ansi.Screen().feed(out)
                s.close()
        self.check_page(shown, name, 1)
        least = first_frame_bound(cells_of(shown), self.setup)
        self.results[f"first_page_{name}"] = {"ms": times, "bytes": sizes, "least_bytes": least}
        short = SHORT[name]
        self.latency_row(f"first page, ms ({short})", times)
        tp, ls = median(sizes["tomepeek"]), median(sizes["less"])
        within = tp <= BYTES_OVER_LEAST * least
        if self.colours == "16":
            self.row(f"first page, bytes ({short})", f"{tp:.0f}", f"{ls:.0f}", "", f"{least}",
                     f"{tp / least:.3f}", f"<= {BYTES_OVER_LEAST} min & less",
                     yes(within and tp <= ls))
        else:
            self.row(f"first page, bytes ({short})", f"{tp:.0f}", f"{ls:.0f}", "", f"{least}",
                     f"{tp / least:.3f}", f"<= {BYTES_OVER_LEAST} min", yes(within))

    def check_page(self, shown, name, first_record):
        """The viewer must show what it is timed showing."""
        rows = [row.rstrip() for row in shown.lines()]
        expected = []
        for n in range(first_record, first_record + PAGE):
            if name.startswith("num"):
                expected.append(fixtures.numbered_record(n).decode().rstrip())
            else:
                expected.append(fixtures.shown_text(fixtures.help_record(n)).rstrip())
        if rows[1:1 + PAGE] != expected or "TOMEPEEK" not in rows[0]:
            raise SystemExit(f"bench: unexpected screen ({name}, record {first_record}):\n"
                             + "\n".join(rows))

    def page_turns(self, name, hlp, txt, turns):
        sessions = {"floor": self.floor_of("page"), "tomepeek": self.tp(hlp),
                    "less": self.lesser(txt), **{label: make() for label, make in self.dynamic_too(hlp)}}
        shown = ansi.Screen()
        for label, s in sessions.items():
            out, _ = s.output()
            if label == "tomepeek":
                shown.feed(out)
        times = {k: [] for k in sessions}
        sizes = {k: [] for k in sessions}
        bounds = []
        labels = list(sessions)
        for turn in range(1, turns + 1):
            # Each program takes every place in the order in turn: the one
            # that follows the floor's turn reads slower.
            shift = turn % len(labels)
            for label in labels[shift:] + labels[:shift]:
                s = sessions[label]
                if label == "tomepeek":
                    before, look, at = cells_of(shown), shown.look, cursor_of(shown)
                sent = s.send(SPACE)
                out, last = s.output()
                times[label].append((last - sent) * 1e3 if last else float("nan"))
                sizes[label].append(len(out))
                if label == "tomepeek":
                    shown.feed(out)
                    bounds.append(lower_bound(before, cells_of(shown), look, at))
            self.check_page(shown, name, turn * PAGE + 1)
        idle = {label: self.idle(s) for label, s in sessions.items() if label in ("tomepeek", "less")}
        for label, s in sessions.items():
            s.close({"less": b"q"}.get(label, ESC))
        ratios = [b and a / b for a, b in zip(sizes["tomepeek"], bounds)]
        self.results[f"page_turn_{name}"] = {"ms": times, "bytes": sizes, "least_bytes": bounds,
                                             "idle": idle}
        short = SHORT[name]
        self.latency_row(f"page turn, ms ({short})", times)
        worst = max(ratios) if ratios else float("nan")
        self.row(f"turn bytes, worst ({short})", f"{median(sizes['tomepeek']):.0f}",
                 f"{median(sizes['less']):.0f}", "", f"{median(bounds):.0f}", f"{worst:.3f}",
                 f"<= {BYTES_OVER_LEAST} min", yes(worst <= BYTES_OVER_LEAST))
        tp, ls = idle["tomepeek"], idle["less"]
        self.row(f"idle 1.5 s, us/wake ({short})", f"{tp['cpu_us']:.0f} / {tp['wakeups']}",
                 f"{ls['cpu_us']:.0f} / {ls['wakeups']}", "", "", "", "0 / 0",
                 yes(tp["cpu_us"] == 0 and tp["wakeups"] == 0))
        self.notes.append(f"idle ({name}): tomepeek sleeps in {tp['state']}/{tp['wchan']}, "
                          f"less in {ls['state']}/{ls['wchan']}")

    def bytes_in_form(self, form, name, hlp, turns=10):
        """Bytes of the first page and of turns in another colour form, over
        the least a renderer must send in that form."""
        env = {**clean_env(), **COLOUR_FORMS[form]}
        s = Session([self.viewer, os.path.basename(hlp), str(PAGE)], self.work, env=env)
        out, _ = s.output()
        shown = ansi.Screen().feed(out)
        first, first_least = len(out), first_frame_bound(cells_of(shown), setup_length(env["TERM"]))
        sizes, least = [], []
        for turn in range(1, turns + 1):
            before, look, at = cells_of(shown), shown.look, cursor_of(shown)
            s.send(SPACE)
            out, _ = s.output()
            shown.feed(out)
            self.check_page(shown, name, turn * PAGE + 1)
            sizes.append(len(out))
            least.append(lower_bound(before, cells_of(shown), look, at))
        s.close(ESC)
        worst = max([first / first_least] + [a / b for a, b in zip(sizes, least)])
        self.results[f"bytes_{form}_{SHORT[name]}"] = {"first": first, "first_least": first_least,
                                                       "turns": sizes, "turns_least": least}
        self.row(f"bytes, {form} ({SHORT[name]})", f"{first}/{median(sizes):.0f}", "", "",
                 f"{first_least}/{median(least):.0f}", f"{worst:.3f}",
                 f"<= {BYTES_OVER_LEAST} min", yes(worst <= BYTES_OVER_LEAST))

    def idle(self, s, seconds=1.5):
        def switches():
            return s.status_field("voluntary_ctxt_switches") + s.status_field(
                "nonvoluntary_ctxt_switches")
        cpu0, sw0 = s.cpu_ns(), switches()
        time.sleep(seconds)
        cpu1, sw1 = s.cpu_ns(), switches()
        return {"cpu_us": (cpu1 - cpu0) / 1e3, "wakeups": sw1 - sw0, "state": s.state(),
                "wchan": s.wchan()}

    def memory(self, files, pages=100):
        out = {}
        for name, hlp, txt in files:
            peak = {}
            sessions = {"tomepeek": self.tp(hlp), **{label: make() for label, make in self.dynamic_too(hlp)}}
            if txt:
                sessions["less"] = self.lesser(txt)
            for s in sessions.values():
                s.output()
            for k in range(pages):
                key = SPACE if (k // 20) % 2 == 0 else PGUP
                for s in sessions.values():
                    s.send(key)
                    s.output(quiet=0.015)
            for label, s in sessions.items():
                peak[label] = s.status_field("VmHWM")
                s.close({"less": b"q"}.get(label, ESC))
            out[name] = peak
        self.results["peak_kib"] = out
        smallest = min(peak["tomepeek"] for peak in out.values())
        for name, peak in out.items():
            less_kib = peak.get("less")
            ratio = peak["tomepeek"] / less_kib if less_kib else None
            flat = peak["tomepeek"] <= 1.05 * smallest
            self.row(f"peak RSS, KiB ({name})", f"{peak['tomepeek']}", f"{less_kib or '-'}", "", "",
                     f"{ratio:.2f}" if ratio else "", "<= 0.5 less, flat",
                     yes(flat and (ratio is None or ratio <= 0.5)))
            if "dynamic" in peak:
                ratio = peak["dynamic"] / less_kib if less_kib else None
                self.row(f"  dynamic build ({name})", f"{peak['dynamic']}", f"{less_kib or '-'}", "", "",
                         f"{ratio:.2f}" if ratio else "", "<= 1.0 less", yes(ratio is None or ratio <= 1.0))
        less_kib = out.get("100,000", {}).get("less")
        for _, make in self.cxx_floor_too():
            s = make()
            s.output()
            kib = s.status_field("VmHWM")
            s.close()
            self.results["peak_kib_cxx_floor"] = kib
            self.row("  C++ library alone", f"{kib}", f"{less_kib or '-'}", "", "",
                     f"{kib / less_kib:.2f}" if less_kib else "")

    def writes_per_frame(self, hlp, turns):
        """write() calls per frame, counted by strace: the first page, the
        turns and the last frame at Esc."""
        if not shutil.which("strace"):
            self.notes.append("writes per frame: strace is not installed")
            return
        log = tempfile.mktemp(prefix="bench-strace-")
        s = Session(["/usr/bin/strace", "-f", "-qq", "-e", "trace=write,writev,pwrite64",
                     "-o", log, self.viewer, os.path.basename(hlp), str(PAGE)], self.work,
                    env=self.env)
        s.output(quiet=0.2, first_timeout=60)
        for _ in range(turns):
            s.send(SPACE)
            s.output(quiet=0.05)
        s.close(ESC, timeout=10)
        with open(log) as f:
            writes = sum(1 for line in f if "write" in line)
        os.unlink(log)
        frames = turns + 2
        self.results["writes_per_frame"] = writes / frames
        self.row("writes per frame", f"{writes / frames:.2f}", "", "", "", "", "1",
                 yes(writes == frames))

    def instructions(self, fixtures_by_name, turns):
        if not shutil.which("valgrind"):
            self.notes.append("instructions per turn: valgrind is not installed")
            return
        for name, fixture in fixtures_by_name.items():
            total, by_category, by_file = callgrind.per_turn(self.viewer, self.work, fixture, turns,
                                                         self.env)
            short = SHORT[name]
            self.results[f"instructions_{short}"] = {"per_turn": total, "categories": by_category,
                                                      "files": by_file}
            # Where the time of a turn goes, not a target of its own.
            self.row(f"instructions/turn ({short})", f"{total:,.0f}")
            self.notes.extend(callgrind.breakdown_lines(f"instructions ({name})", total,
                                                        by_category, by_file, TABLE_WIDTH))

    def long_page(self, name, hlp, txt, length, rounds):
        """A page of `length` records beside cat of the same text and beside
        the reads alone, taking turns; each timed from spawn to its last byte."""
        times = {"tomepeek": [], "cat": [], "reads": []}
        for _ in range(rounds):
            s = self.floor_of("reads", os.path.basename(hlp), str(length))
            out, last = s.until_end(timeout=300)
            times["reads"].append((last - s.started) * 1e3)
            s.close()
            s = self.tp(hlp, length)
            out, last = s.output(quiet=0.2, first_timeout=300)
            times["tomepeek"].append((last - s.started) * 1e3)
            s.close(ESC)
            c = Session([self.cat, os.path.basename(txt)], self.work, env=self.env)
            out, last = c.until_end(timeout=300)
            times["cat"].append((last - c.started) * 1e3)
            c.close()
        ratios = [a / b for a, b in zip(times["tomepeek"], times["reads"])]
        self.results[f"long_page_{length}"] = {"ms": times, "over_reads": ratios}
        tp, reads = median(times["tomepeek"]), median(times["reads"])
        self.row(f"page of {length:,}, ms", f"{tp:.1f}", "", f"{median(times['cat']):.1f}",
                 f"{reads:.1f}", f"{median(ratios):.3f}", f"<= {LONG_PAGE_OVER_READS} reads",
                 yes(median(ratios) <= LONG_PAGE_OVER_READS))
        return times

    # table --------------------------------------------------------------
    def latency_row(self, label, times):
        """The tuned build within half of less's time over the floor, the
        plain dynamic build within less's."""
        ls, fl = median(times["less"]), median(times["floor"])
        for build, name, most in (("tomepeek", label, 0.5), ("dynamic", "  dynamic build", 1.0)):
            if build in times:
                tp = median(times[build])
                over = (tp - fl) / (ls - fl) if ls > fl else float("nan")
                self.row(name, f"{tp:.3f}", f"{ls:.3f}", "", f"{fl:.3f}", f"{over:.2f}",
                         f"<= {most} less", yes(over <= most))
        if "c++ floor" in times and ls > fl:
            cxx = median(times["c++ floor"])
            self.row("  C++ library alone", f"{cxx:.3f}", f"{ls:.3f}", "", f"{fl:.3f}",
                     f"{(cxx - fl) / (ls - fl):.2f}")

    def table(self):
        head = ("figure", "tomepeek", "less", "cat", "floor", "ratio", "target", "met")
        rows = [head] + self.rows
        widths = [max(len(str(r[i])) for r in rows) for i in range(len(head))]
        lines = []
        for n, r in enumerate(rows):
            cells = [str(c).ljust(w) if i in (0, 6, 7) else str(c).rjust(w)
                     for i, (c, w) in enumerate(zip(r, widths))]
            lines.append("  ".join(cells).rstrip())
            if n == 0:
                lines.append("  ".join("-" * w for w in widths))
        return "\n".join(lines)


KEY = """\
ratio: times over their floor, (tomepeek - floor) / (less - floor), floor a program
that only writes (a line; a prepared page per key); bytes over the least a renderer
must send for the change (floor column), worst turn (bytes in a form: first page/
median turn; worst of all); RSS over less; a long page over the reads alone (floor:
80-byte positioned reads, one per record). Times in ms."""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--dynamic")
    parser.add_argument("--floor", required=True)
    parser.add_argument("--cxx-floor")
    parser.add_argument("--work", required=True)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--json")
    parser.add_argument("--colours", choices=sorted(COLOUR_FORMS), default="256")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    bench = Bench(args)
    quick = args.quick
    started = now()

    sizes = [1000, 100000] + ([] if quick else [1000000, 2000000])
    num = {n: fixtures.numbered(args.work, n) for n in sizes}
    helps = {n: fixtures.helptext(args.work, n) for n in [100000]}
    sparse = fixtures.sparse(args.work)
    # Fresh fixtures leave hundreds of megabytes to write back; not while timing.
    os.sync()
    print(f"bench: fixtures ready in {now() - started:.1f} s", file=sys.stderr)

    rounds, turns = (5, 10) if quick else (40, 100)

    def phase(label):
        print(f"bench: {label} at {now() - started:.1f} s", file=sys.stderr)

    phase("first pages")
    bench.first_page("numbered", *num[100000], rounds)
    bench.first_page("help text", *helps[100000], rounds)
    phase("page turns")
    bench.page_turns("numbered", *num[100000], turns)
    bench.page_turns("help text", *helps[100000], turns)
    phase("bytes in the other colour forms")
    for form in sorted(COLOUR_FORMS):
        if form != args.colours:
            bench.bytes_in_form(form, "numbered", num[100000][0])
            bench.bytes_in_form(form, "help text", helps[100000][0])
    phase("instructions per turn")
    bench.instructions({"numbered": os.path.basename(num[100000][0]),
                        "help text": os.path.basename(helps[100000][0])}, 10 if quick else 100)
    bench.writes_per_frame(num[100000][0], turns)
    memory_files = [("1,000", num[1000][0], num[1000][1]),
                    ("100,000", num[100000][0], num[100000][1])]
    if not quick:
        memory_files.append(("2,000,000", num[2000000][0], num[2000000][1]))
    memory_files.append(("4 GiB sparse", sparse, None))
    phase("memory")
    bench.memory(memory_files, pages=100)
    phase("long pages")
    small = bench.long_page("numbered", *num[100000], 100000, 3 if quick else 7)
    if not quick:
        big = bench.long_page("numbered", *num[1000000], 1000000, 3)
        growth = {k: median(big[k]) / median(small[k]) for k in big}
        bench.results["long_page_growth"] = growth
        over = growth["tomepeek"] / growth["reads"]
        bench.row("page of 1,000,000 / 100,000", f"{growth['tomepeek']:.2f}", "",
                  f"{growth['cat']:.2f}", f"{growth['reads']:.2f}", f"{over:.3f}",
                  "<= 1.1 reads' growth", yes(over <= 1.1))
    bench.results["seconds"] = now() - started
    print(bench.table())
    print()
    print(KEY)
    for note in bench.notes:
        print(note)
    print(f"({'quick' if quick else 'full'} run, {now() - started:.0f} s; page length {PAGE}; "
          f"colours {args.colours}, TERM={bench.env['TERM']})")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(bench.results, f, indent=1)


if __name__ == "__main__":
    main()
