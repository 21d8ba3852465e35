# SPDX-License-Identifier: MIT
"""The help-file tool, run as a user runs it: its refusals, its round trips,
and what it must never do to the files it reads and writes."""
import os
import random
import resource
import signal
import stat
import subprocess
import tempfile
import time
import unittest

TOOL = os.environ["TOMEPEEK_HLP"]


def sanitized():
    """Whether the tool carries AddressSanitizer, whose shadow memory takes
    more address space than any limit that tells streaming from holding."""
    with open(TOOL, "rb") as binary:
        return b"__asan_init" in binary.read()


def run(*args, data=None, **options):
    if "stdout" not in options:
        options["capture_output"] = True
    return subprocess.run([TOOL, *args], input=data, timeout=60, **options)


def to_text(help_file):
    result = run("text", "-", data=help_file)
    assert result.returncode == 0, result.stderr
    return result.stdout


def to_help_file(text):
    result = run("make", "-", "-", data=text)
    assert result.returncode == 0, result.stderr
    return result.stdout


class Scratch(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def run_tool(self, *args, **options):
        return run(*args, cwd=self.folder.name, **options)

    def write(self, name, data, mode=None):
        with open(self.path(name), "wb") as out:
            out.write(data)
        if mode is not None:
            os.chmod(self.path(name), mode)

    def read(self, name):
        with open(self.path(name), "rb") as source:
            return source.read()


class Refusals(Scratch):
    CASES = [
        ("a character code page 437 lacks", "price: 5 €\n".encode(),
         "notes.txt:1:10: '€' (U+20AC) is not in code page 437"),
        ("Latin-1 input", b"ok\ncaf\xe9\n", "notes.txt:2:4: byte 0xE9 is not UTF-8"),
        ("an 81-column line", b"x" * 81 + b"\n", "notes.txt:1:81: 'x' (U+0078) is past column 80"),
        ("a tab pushing the line past 80", b"x" * 75 + b"\tyz\n",
         "notes.txt:1:81: 'y' (U+0079) is past column 80, after tabs are expanded to 8-column stops"),
        ("a tab past column 80", b"x" * 80 + b"\t\n", "notes.txt:1:81: a tab (U+0009) reaches past column 80"),
        ("text after blanks past column 80", b"x" * 80 + b"  y\n", "notes.txt:1:83: 'y' (U+0079) is past column 80"),
        ("the glyph of a control byte", "up ▲\n".encode(),
         "notes.txt:1:4: '▲' (U+25B2) is the glyph of byte 30, which acts as cursor up on the screen"),
        ("a raw control character", b"ring \x07\n", "notes.txt:1:6: U+0007 is a control character"),
        ("a line end from another system", b"one\r\n", "notes.txt:1:4: U+000D"),
        ("the short-record mark before the last line", "ab\u2404\ncd\n".encode(),
         "notes.txt:1:3: '\u2404' (U+2404) ends a short last record"),
    ]

    def test_each_refusal_is_one_message_and_leaves_no_file(self):
        for what, text, message in self.CASES:
            with self.subTest(what):
                with open(self.path("notes.txt"), "wb") as source:
                    source.write(text)
                result = self.run_tool("make", "notes.txt", "notes.hlp")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(message), lines[0])
                self.assertEqual(sorted(os.listdir(self.folder.name)), ["notes.txt"])

    def test_a_refusal_leaves_an_older_help_file_as_it_was(self):
        with open(self.path("notes.hlp"), "wb") as old:
            old.write(b"old")
        with open(self.path("notes.txt"), "wb") as source:
            source.write("€\n".encode())
        self.assertEqual(self.run_tool("make", "notes.txt", "notes.hlp").returncode, 1)
        with open(self.path("notes.hlp"), "rb") as old:
            self.assertEqual(old.read(), b"old")

    def test_a_missing_file_or_folder_is_one_message_not_a_traceback(self):
        with open(self.path("notes.txt"), "wb") as source:
            source.write(b"fine\n")
        for args, missing in ((["make", "absent.txt", "out.hlp"], "absent.txt"),
                              (["text", "absent.hlp"], "absent.hlp"),
                              (["make", "notes.txt", "absent/out.hlp"], "absent/out.hlp")):
            with self.subTest(args):
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), f"tomepeek-hlp: {missing}: No such file or directory\n")


class Making(Scratch):
    def test_blanks_past_column_80_vanish(self):
        self.write("notes.txt", b"x" * 80 + b"   \n" + b" " * 90 + b"\n")
        result = self.run_tool("make", "notes.txt", "notes.hlp")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.read("notes.hlp"), b"x" * 80 + b" " * 80)

    def test_names_after_double_dash_may_begin_with_a_dash(self):
        self.write("-notes.txt", b"a\n")
        result = self.run_tool("make", "--", "-notes.txt", "-notes.hlp")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.read("-notes.hlp"), b"a".ljust(80))
        refused = self.run_tool("make", "-notes.txt", "x.hlp")
        self.assertEqual(refused.returncode, 2)
        self.assertIn(b"goes after --", refused.stderr)

    def test_records_are_code_page_437_padded_with_blanks_and_tabs_expanded(self):
        with open(self.path("notes.txt"), "wb") as source:
            source.write("a\tb ☺\n\n╔═╗ \u2409\u2400\n".encode())
        result = self.run_tool("make", "notes.txt", "notes.hlp")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        with open(self.path("notes.hlp"), "rb") as made:
            self.assertEqual(made.read(), (b"a       b \x01".ljust(80) + b" " * 80 + b"\xc9\xcd\xbb \x09\x00".ljust(80)))


class Outputs(Scratch):
    """What the tool writes replaces a file whole, keeps what the file was,
    and never replaces what is not a file."""

    def make_over(self, output, text=b"new\n"):
        self.write("new.txt", text)
        return self.run_tool("make", "new.txt", output)

    def test_an_output_that_is_the_input_is_refused_and_both_stay(self):
        self.write("mine.txt", b"my text\t with tabs  \n")
        os.link(self.path("mine.txt"), self.path("other-name.txt"))
        os.symlink("mine.txt", self.path("link.txt"))
        self.write("x.hlp", b"r" * 80)
        cases = [("make", "mine.txt", "mine.txt"), ("make", "mine.txt", "other-name.txt"),
                 ("make", "mine.txt", "link.txt"), ("make", "./mine.txt", "mine.txt"),
                 ("text", "x.hlp", "x.hlp"), ("picture", "x.hlp", "x.hlp"), ("html", "x.hlp", "x.hlp")]
        for args in cases:
            with self.subTest(args):
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(result.stderr.decode().splitlines()), 1, result.stderr)
                self.assertIn(b"is the input file", result.stderr)
                self.assertEqual(self.read("mine.txt"), b"my text\t with tabs  \n")
                self.assertEqual(self.read("x.hlp"), b"r" * 80)

    def test_standard_output_that_is_the_input_is_refused(self):
        self.write("x.hlp", b"r" * 80)
        with open(self.path("x.hlp"), "ab") as same:
            result = self.run_tool("text", "x.hlp", stdout=same, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.read("x.hlp"), b"r" * 80)

    def test_a_remade_file_keeps_its_mode_and_a_link_stays_a_link(self):
        self.write("private.hlp", b"old", mode=0o600)
        self.write("shared.hlp", b"old", mode=0o664)
        os.symlink("private.hlp", self.path("link.hlp"))
        for name, mode in (("private.hlp", 0o600), ("shared.hlp", 0o664), ("link.hlp", 0o600)):
            with self.subTest(name):
                self.assertEqual(self.make_over(name).returncode, 0)
                self.assertEqual(stat.S_IMODE(os.stat(self.path(name)).st_mode), mode)
                self.assertEqual(self.read(name), b"new".ljust(80))
        self.assertTrue(os.path.islink(self.path("link.hlp")))
        self.assertEqual(self.read("private.hlp"), b"new".ljust(80))

    def test_a_new_file_gets_the_umask_s_mode(self):
        old = os.umask(0o027)
        try:
            self.assertEqual(self.make_over("fresh.hlp").returncode, 0)
        finally:
            os.umask(old)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("fresh.hlp")).st_mode), 0o640)

    def test_a_device_or_a_fifo_is_written_through_never_replaced(self):
        try:
            os.mknod(self.path("null"), stat.S_IFCHR | 0o666, os.makedev(1, 3))
        except PermissionError:
            self.skipTest("making a device node needs root")
        self.assertEqual(self.make_over("null").returncode, 0)
        self.assertTrue(stat.S_ISCHR(os.stat(self.path("null")).st_mode))
        os.mkfifo(self.path("fifo"))
        reader = subprocess.Popen(["cat", self.path("fifo")], stdout=subprocess.PIPE)
        self.assertEqual(self.make_over("fifo").returncode, 0)
        self.assertEqual(reader.communicate(timeout=10)[0], b"new".ljust(80))
        self.assertTrue(stat.S_ISFIFO(os.stat(self.path("fifo")).st_mode))
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["fifo", "new.txt", "null"])

    def test_a_failure_names_the_output_and_leaves_no_hidden_file(self):
        os.mkdir(self.path("folder"))
        result = self.make_over("folder")
        self.assertEqual((result.returncode, result.stderr), (1, b"tomepeek-hlp: folder: Is a directory\n"))
        closed = run("text", "-", data=b"x" * 80, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                     preexec_fn=lambda: os.close(1))
        self.assertEqual((closed.returncode, closed.stderr), (1, b"tomepeek-hlp: <stdout>: Bad file descriptor\n"))
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["folder", "new.txt"])

    def test_a_termination_signal_leaves_the_old_file_and_no_hidden_one(self):
        self.write("notes.hlp", b"old")
        os.mkfifo(self.path("slow.txt"))
        tool = subprocess.Popen([TOOL, "make", "slow.txt", "notes.hlp"], cwd=self.folder.name,
                                stderr=subprocess.PIPE)
        with open(self.path("slow.txt"), "wb") as feed:
            feed.write(b"line\n" * 100000)
            feed.flush()
            deadline = time.monotonic() + 10
            while len(os.listdir(self.folder.name)) < 3 and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertEqual(len(os.listdir(self.folder.name)), 3, "no hidden file while writing")
            tool.send_signal(signal.SIGTERM)
            tool.communicate(timeout=10)
        self.assertEqual(tool.returncode, -signal.SIGTERM)
        self.assertEqual(self.read("notes.hlp"), b"old")
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["notes.hlp", "slow.txt"])


class Streams(Scratch):
    """Memory stays flat whatever the size of the file."""

    # Address space: room for the picture renderer's libraries (about 80 MiB
    # mapped), and still below what holding the 300 MB file would take.
    LIMIT = 256 << 20

    def limited(self, *args, **options):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (self.LIMIT, self.LIMIT))
        # Under the sanitizers only the results are checked; the plain build
        # checks the memory.
        if sanitized():
            return self.run_tool(*args, **options)
        return self.run_tool(*args, preexec_fn=limit, **options)

    def test_a_large_sparse_file_turns_into_text_and_back_in_little_memory(self):
        with open(self.path("big.hlp"), "wb") as big:
            big.truncate(300 << 20)
        result = self.limited("text", "big.hlp", "big.txt")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        # Each record of zero bytes is a line of 80 control pictures of three bytes each.
        self.assertEqual(os.path.getsize(self.path("big.txt")), (300 << 20) // 80 * (80 * 3 + 1))
        result = self.limited("make", "big.txt", "back.hlp")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(os.path.getsize(self.path("back.hlp")), 300 << 20)


class Commands(Scratch):
    def test_help_and_version_answer_on_standard_output(self):
        for word, start in (("--help", b"usage: tomepeek-hlp"), ("--version", b"tomepeek-hlp ")):
            with self.subTest(word):
                result = self.run_tool(word)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertTrue(result.stdout.startswith(start), result.stdout)

    def test_input_that_cannot_be_shown_is_one_message_and_no_output(self):
        self.write("x.hlp", b"r" * 800)
        self.write("locked.hlp", b"r" * 80, mode=0)
        os.mkdir(self.path("folder"))
        cases = [
            (["picture", "absent.hlp", "o.png"], 1, "tomepeek-hlp: absent.hlp: No such file or directory"),
            (["html", "folder", "o.html"], 1, "tomepeek-hlp: folder: not a regular file"),
            (["picture", "x.hlp", "o.png", "--page-length", "0"], 2, "tomepeek-hlp: --page-length 0: the viewer refuses it"),
            (["picture", "x.hlp", "o.png", "--page-length", "16777216"], 2, "tomepeek-hlp: --page-length 16777216: the viewer refuses it"),
            (["picture", "x.hlp", "o.png", "--page-length", "1E39"], 2, "tomepeek-hlp: --page-length 1E39: Overflow"),
            (["picture", "x.hlp", "o.png", "--page", "0"], 2, "tomepeek-hlp: --page 0: a page is a whole number"),
            (["picture", "x.hlp", "o.png", "--page", "9", "--page-length", "&ha"], 1,
             "tomepeek-hlp: x.hlp: the viewer shows 2 pages of it at page length &ha, so there is no page 9"),
            (["html", "x.hlp", "o.html", "--page-length", "0.5"], 2, "tomepeek-hlp: --page-length 0.5: below 1"),
            (["html", "x.hlp", "absent/o.html"], 1, "tomepeek-hlp: absent/o.html: No such file or directory"),
        ]
        if os.geteuid() != 0:
            cases.append((["picture", "locked.hlp", "o.png"], 1, "tomepeek-hlp: locked.hlp: Permission denied"))
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        cases.append((["html", "fifo", "o.html"], 1, "tomepeek-hlp: fifo: not a regular file"))
        for args, status, message in cases:
            with self.subTest(args):
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, status)
                self.assertTrue(result.stderr.decode().startswith(message), result.stderr)
                self.assertEqual(sorted(os.listdir(self.folder.name)), ["fifo", "folder", "locked.hlp", "x.hlp"])

    def test_the_page_length_takes_the_viewer_s_forms(self):
        self.write("x.hlp", b"r" * 800)
        for word in ("&H14", "&h14", "2E1", "20"):
            with self.subTest(word):
                self.assertEqual(self.run_tool("html", "x.hlp", word + ".html", "--page-length", word).returncode, 0)
                self.assertEqual(self.run_tool("picture", "x.hlp", word + ".png", "--page-length=" + word).returncode, 0)


class RoundTrips(unittest.TestCase):
    def test_any_file_comes_back_byte_for_byte(self):
        generator = random.Random(437)
        samples = [b"", b"\x00" * 80, bytes(range(256)), b" " * 79, b"\x0d\x0a" * 41, b"\xff" * 80 + b" "]
        for _ in range(500):
            length = generator.choice([generator.randrange(0, 400), 80 * generator.randrange(1, 5)])
            alphabet = generator.choice([range(256), b" \x00\t\n\r", b"ab "])
            samples.append(bytes(generator.choice(alphabet) for _ in range(length)))
        for data in samples:
            self.assertEqual(to_help_file(to_text(data)), data, data)

    def test_accepted_text_comes_back_but_for_trailing_blanks_and_tabs(self):
        # Every character the text of the 256 bytes holds, but the short end.
        accepted = sorted(set(to_text(bytes(range(256))).decode()) - {"\n", " ", "\u2404"})
        generator = random.Random(80)
        for _ in range(300):
            lines = ["".join(generator.choice(accepted + [" "] * 8) for _ in range(generator.randrange(0, 81)))
                     for _ in range(generator.randrange(0, 6))]
            if lines and lines[-1] and generator.random() < 0.3:
                lines[-1] = lines[-1][:79] + "\u2404"
            text = "".join(line + "\n" for line in lines).encode()
            back = to_text(to_help_file(text)).decode()
            expected = [line if line.endswith("\u2404") else line.rstrip(" ") for line in lines]
            self.assertEqual(back.split("\n")[:-1], expected)
        self.assertEqual(to_text(to_help_file(b"a\tb\n")), b"a       b\n")


if __name__ == "__main__":
    unittest.main()
