"""Side-by-side benchmark of the viewer against less -X -S (and cat), with
a floor program in the same pseudo-terminal. Usage:

    bench.py --viewer BIN --floor BIN --work DIR [--quick] [--json FILE]
             [--colours direct|256|16|none]

--colours picks the terminal the programs are told they run in, and so the
viewer's colour form (default 256: xterm-256color).
"""
import argparse
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import fixtures  # noqa: E402
from bound import ansi, cells_of, lower_bound  # noqa: E402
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


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def p90(xs):
    if not xs:
        return float("nan")
    s = sorted(xs)
    return s[min(len(s) - 1, int(round(0.9 * (len(s) - 1))))]


class Bench:
    def __init__(self, args):
        self.viewer = os.path.abspath(args.viewer)
        self.floor = os.path.abspath(args.floor)
        self.work = os.path.abspath(args.work)
        self.quick = args.quick
        self.env = {**clean_env(), **COLOUR_FORMS[args.colours]}
        self.results = {"quick": self.quick, "page_length": PAGE, "colours": args.colours}
        self.rows = []  # the printed table
        self.less = "/usr/bin/less"
        self.cat = "/bin/cat"

    # programs -----------------------------------------------------------
    def tp(self, hlp, page=PAGE):
        return Session([self.viewer, os.path.basename(hlp), str(page)], self.work, env=self.env)

    def lesser(self, txt):
        return Session([self.less, "-X", "-S", os.path.basename(txt)], self.work, env=self.env)

    def floor_line(self):
        return Session([self.floor, "line"], self.work, env=self.env)

    def floor_page(self):
        return Session([self.floor, "page"], self.work, env=self.env)

    # figures ------------------------------------------------------------
    def first_page(self, name, hlp, txt, rounds):
        times = {"tomepeek": [], "less": [], "floor": []}
        sizes = {"tomepeek": [], "less": [], "floor": []}
        makers = [("floor", self.floor_line), ("tomepeek", lambda: self.tp(hlp)),
                  ("less", lambda: self.lesser(txt))]
        shown = None
        for _ in range(rounds):
            for label, make in makers:
                s = make()
                out, last = s.output()
                if last is not None:
                    times[label].append((last - s.started) * 1e3)
                sizes[label].append(len(out))
                if label == "tomepeek" and shown is None:
                    shown = ansi.Screen().feed(out)
                s.close()
        self.check_page(shown, name, 1)
        self.results[f"first_page_{name}"] = {"ms": times, "bytes": sizes}
        self.latency_row(f"first page ({name}), ms", times)
        self.bytes_row(f"first page bytes ({name})", sizes["tomepeek"], sizes["less"],
                       "<= less", median(sizes["tomepeek"]) <= median(sizes["less"]))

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
        sessions = {"floor": self.floor_page(), "tomepeek": self.tp(hlp), "less": self.lesser(txt)}
        shown = ansi.Screen()
        for label, s in sessions.items():
            out, _ = s.output()
            if label == "tomepeek":
                shown.feed(out)
        times = {k: [] for k in sessions}
        sizes = {k: [] for k in sessions}
        bounds = []
        for turn in range(1, turns + 1):
            for label, s in sessions.items():
                if label == "tomepeek":
                    before, look = cells_of(shown), shown.look
                sent = s.send(SPACE)
                out, last = s.output()
                times[label].append((last - sent) * 1e3 if last else float("nan"))
                sizes[label].append(len(out))
                if label == "tomepeek":
                    shown.feed(out)
                    bounds.append(lower_bound(before, cells_of(shown), look))
            self.check_page(shown, name, turn * PAGE + 1)
        idle = {label: self.idle(s) for label, s in sessions.items() if label != "floor"}
        for label, s in sessions.items():
            s.close({"less": b"q"}.get(label, ESC))
        ratios = [b and a / b for a, b in zip(sizes["tomepeek"], bounds)]
        self.results[f"page_turn_{name}"] = {"ms": times, "bytes": sizes, "lower_bound": bounds,
                                             "idle": idle}
        self.latency_row(f"page turn ({name}), ms", times)
        worst = max(ratios) if ratios else float("nan")
        self.bytes_row(f"turn bytes ({name})", sizes["tomepeek"], sizes["less"],
                       f"<= 1.2 x bound (bound med {median(bounds):.0f}, worst ratio {worst:.2f})",
                       worst <= 1.2)
        for label in ("tomepeek", "less"):
            i = idle[label]
            self.rows.append((f"idle 1.5 s ({name}), {label}",
                              f"cpu {i['cpu_us']:.0f} us, wake-ups {i['wakeups']}, "
                              f"{i['state']}/{i['wchan']}", "", "", "",
                              "no wake-ups" if label == "tomepeek" else "",
                              ("yes" if i["wakeups"] == 0 else "NO") if label == "tomepeek" else ""))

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
            sessions = {"tomepeek": self.tp(hlp)}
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
        base = out[files[0][0]]["tomepeek"]
        for name, peak in out.items():
            less_kib = peak.get("less")
            ratio = peak["tomepeek"] / less_kib if less_kib else None
            same = abs(peak["tomepeek"] - base) <= 0.05 * base
            half = ratio is None or ratio <= 0.5
            self.rows.append((f"peak RSS after {pages} pages ({name}), KiB", f"{peak['tomepeek']}",
                              f"{less_kib or '-'}", "", f"{ratio:.2f}" if ratio else "-",
                              "<= 0.5 x less, within 5 % of smallest",
                              "yes" if same and half else "NO"))

    def huge(self, name, hlp, txt, length, rounds):
        times = {"tomepeek": [], "cat": []}
        sizes = {"tomepeek": [], "cat": []}
        for _ in range(rounds):
            s = self.tp(hlp, length)
            out, last = s.output(quiet=0.2, first_timeout=300)
            times["tomepeek"].append((last - s.started) * 1e3)
            sizes["tomepeek"].append(len(out))
            s.close(ESC)
            c = Session([self.cat, os.path.basename(txt)], self.work, env=self.env)
            out, last = c.until_end(timeout=300)
            times["cat"].append((last - c.started) * 1e3)
            sizes["cat"].append(len(out))
            c.close()
        self.results[f"huge_{name}"] = {"ms": times, "bytes": sizes, "page_length": length}
        tp, cat = median(times["tomepeek"]), median(times["cat"])
        self.rows.append((f"page of {length} ({name}), ms", f"{tp:.1f} / {p90(times['tomepeek']):.1f}",
                          f"cat {cat:.1f} / {p90(times['cat']):.1f}", "", f"{tp / cat:.3f}",
                          "<= 0.25 x cat", "yes" if tp <= 0.25 * cat else "NO"))
        return tp

    # table --------------------------------------------------------------
    def latency_row(self, label, times):
        tp, ls, fl = (median(times[k]) for k in ("tomepeek", "less", "floor"))
        over = (tp - fl) / (ls - fl) if ls > fl else float("nan")
        self.rows.append((label, f"{tp:.3f} / {p90(times['tomepeek']):.3f}",
                          f"{ls:.3f} / {p90(times['less']):.3f}", f"{fl:.3f}",
                          f"{tp / ls:.2f} (over floor {over:.2f})", "over floor <= 0.5 x less",
                          "yes" if over <= 0.5 else "NO"))

    def bytes_row(self, label, tp, ls, target, ok):
        self.rows.append((label, f"{median(tp):.0f} / {max(tp)}", f"{median(ls):.0f} / {max(ls)}",
                          "", f"{median(tp) / median(ls):.2f}", target, "yes" if ok else "NO"))

    def table(self):
        head = ("figure", "tomepeek med / p90", "less med / p90", "floor med", "ratio tp/less",
                "target", "met")
        rows = [head] + self.rows
        widths = [max(len(str(r[i])) for r in rows) for i in range(len(head))]
        lines = []
        for n, r in enumerate(rows):
            lines.append("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
            if n == 0:
                lines.append("  ".join("-" * w for w in widths))
        return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--floor", required=True)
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
    memory_files = [("1,000", num[1000][0], num[1000][1]),
                    ("100,000", num[100000][0], num[100000][1])]
    if not quick:
        memory_files.append(("2,000,000", num[2000000][0], num[2000000][1]))
    memory_files.append(("4 GiB sparse", sparse, None))
    phase("memory")
    bench.memory(memory_files, pages=100)
    phase("huge pages")
    small = bench.huge("numbered", *num[100000], 100000, 1 if quick else 5)
    if not quick:
        big = bench.huge("numbered", *num[1000000], 1000000, 3)
        bench.results["huge_scaling"] = big / small
        bench.rows.append(("page of 1,000,000 over page of 100,000", f"{big / small:.2f} x", "", "",
                           "", "<= 12 x", "yes" if big / small <= 12 else "NO"))
    bench.results["seconds"] = now() - started
    print(bench.table())
    print(f"\n({'quick' if quick else 'full'} run, {now() - started:.0f} s; page length {PAGE}; "
          f"colours {args.colours}; ratios over floor are (tomepeek - floor) / (less - floor))")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(bench.results, f, indent=1)


if __name__ == "__main__":
    main()
