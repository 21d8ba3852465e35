# SPDX-License-Identifier: MIT
"""Benchmark fixtures: help screen files and the same content as text files.

Each help file has a text twin for less and cat: one line per record, the
bytes shown as the viewer shows them (code page 437 as UTF-8), trailing
blanks dropped as a text file would have them. Files are reused when present.
"""
import os
import random

RECORD = 80
FILLER = b" The quick brown fox jumps over the lazy dog; pack my box of jugs."
STAMP = "v2"

# Code page 437 glyphs of the bytes the help text uses beyond ASCII.
CP437_EXTRA = {
    0xB3: "│", 0xBA: "║", 0xBB: "╗", 0xBC: "╝", 0xC4: "─", 0xC8: "╚", 0xC9: "╔",
    0xCD: "═", 0xDA: "┌", 0xBF: "┐", 0xC0: "└", 0xD9: "┘", 0xFE: "■", 0xFA: "·",
}


def numbered_record(n):
    return (b"RECORD %07d" % n + FILLER)[:RECORD].ljust(RECORD)


WORDS = ("the of to and a in is it you that he was for on are with as his they be at one "
         "have this from or had by word but what some we can out other were all there when "
         "up use your how said an each she which do their time if will way about many then "
         "them write would like so these her long make thing see him two has look more day "
         "could go come did number sound no most people my over know water than call first "
         "who may down side been now find any new work part take get place made live where "
         "after back little only round man year came show every good me give our under "
         "record screen page key file press help topic menu option select window cursor").split()


def help_pool(rng, count):
    """Records that read like a help file: framed titles, paragraphs of
    ragged lines, indented lists, key tables, rules and blank lines."""
    out = []

    def line(text):
        out.append(text.encode("cp437", errors="replace")[:RECORD].ljust(RECORD))

    def words(width):
        text = ""
        while True:
            word = rng.choice(WORDS)
            if len(text) + len(word) + 1 > width:
                return text
            text = f"{text} {word}" if text else word

    topic = 0
    while len(out) < count:
        topic += 1
        inner = rng.randint(30, 76)
        left = rng.randint(0, 78 - inner - 2) if inner < 76 else 1
        title = f"TOPIC {topic}: {words(inner - 12).upper()}"
        out.append((b" " * left + b"\xc9" + b"\xcd" * inner + b"\xbb").ljust(RECORD))
        out.append((b" " * left + b"\xba" + title.encode().center(inner) + b"\xba").ljust(RECORD))
        out.append((b" " * left + b"\xc8" + b"\xcd" * inner + b"\xbc").ljust(RECORD))
        line("")
        for _ in range(rng.randint(2, 5)):
            kind = rng.random()
            if kind < 0.5:
                indent = rng.choice((0, 2, 2, 4))
                for _ in range(rng.randint(2, 7)):
                    line(" " * indent + words(rng.randint(30, 78 - indent)))
                if rng.random() < 0.6:
                    line(" " * indent + words(rng.randint(5, 40)) + ".")
            elif kind < 0.75:
                for _ in range(rng.randint(2, 6)):
                    out.append((b"    \xfe " + words(rng.randint(20, 70)).encode()).ljust(RECORD)[:RECORD])
            elif kind < 0.9:
                width = rng.randint(40, 70)
                out.append((b"  \xda" + b"\xc4" * width + b"\xbf").ljust(RECORD))
                for _ in range(rng.randint(2, 5)):
                    cell = f" F{rng.randint(1, 12):<2} {words(width - 6)}".ljust(width)[:width]
                    out.append((b"  \xb3" + cell.encode() + b"\xb3").ljust(RECORD))
                out.append((b"  \xc0" + b"\xc4" * width + b"\xd9").ljust(RECORD))
            else:
                out.append((b"\xc4" * rng.randint(20, 80)).ljust(RECORD)[:RECORD])
            line("")
    return out[:count]


def shown_text(record):
    text = "".join(CP437_EXTRA.get(b, chr(b)) for b in record)
    return text.rstrip(" ") + "\n"


def _write_pair(stem, records_iter, count):
    hlp, txt = stem + ".hlp", stem + ".txt"
    stamp = f"{stem}.{STAMP}"
    if os.path.exists(stamp) and os.path.getsize(hlp) == count * RECORD:
        return hlp, txt
    with open(hlp + ".part", "wb") as h, open(txt + ".part", "wb") as t:
        chunk_h, chunk_t = [], []
        for record, text in records_iter:
            chunk_h.append(record)
            chunk_t.append(text)
            if len(chunk_h) >= 65536:
                h.write(b"".join(chunk_h))
                t.write(b"".join(chunk_t))
                chunk_h, chunk_t = [], []
        h.write(b"".join(chunk_h))
        t.write(b"".join(chunk_t))
    os.replace(hlp + ".part", hlp)
    os.replace(txt + ".part", txt)
    open(stamp, "w").close()
    return hlp, txt


def numbered(folder, count):
    def gen():
        for n in range(1, count + 1):
            record = numbered_record(n)
            yield record, record.rstrip(b" ") + b"\n"
    return _write_pair(os.path.join(folder, f"num-{count}"), gen(), count)


def helptext(folder, count):
    pool = help_pool(random.Random(20240611), 4000)
    texts = [shown_text(r).encode() for r in pool]

    def gen():
        for n in range(count):
            yield pool[n % len(pool)], texts[n % len(pool)]
    return _write_pair(os.path.join(folder, f"help-{count}"), gen(), count)


def help_record(n):
    """Record n (from 1) of any help-text fixture."""
    global _POOL
    if _POOL is None:
        _POOL = help_pool(random.Random(20240611), 4000)
    return _POOL[(n - 1) % len(_POOL)]


_POOL = None


def sparse(folder, size=4 << 30):
    path = os.path.join(folder, "sparse-4g.hlp")
    if not os.path.exists(path) or os.path.getsize(path) != size:
        with open(path, "wb") as f:
            f.truncate(size)
    return path
