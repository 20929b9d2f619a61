"""A class's shared results folder as a pupil who wants to cheat or to do harm leaves it, and
the teacher's journal and launcher run over it afterwards under the teacher's own account.

Each row is one thing a pupil can do. The pupils and the teacher are unprivileged users
(setpriv with unused ids); the suite runs as root, which is needed to become them, so the
rows are skipped with the reason when it does not. The folder is the teacher's, open to
every pupil for writing, as lab folders are; a classmate takes the quiz there (pupil_quiz,
the quiz's handlers driven as the window would, answering every question)."""

import argparse
import csv
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import progress

ARGS = None

PUPIL = 12345
TEACHER = 12346
# A second pupil, whose results the first would capture, forge or block.
CLASSMATE = 12347
# Whatever the folder holds, the journal stays well below this.
PEAK_MEMORY_MIB = 300
# What the journal takes for a folder of answers it shows whole, each beside the right one.
ANSWERS_PEAK_MIB = 200
# The address space a run may take: a runaway read ends here rather than with the machine's.
ADDRESS_SPACE = 4 << 30

# The journal's status when it is written without some of the folder's files.
SOME_SKIPPED = 3

COUNT = "Количество правильных ответов"
GRADE = "Ваша оценка"


# Writes argv[2] results files into argv[1], each of 99 questions of a 100-question test
# answered with four letters no other answer has.
MANY_ANSWERS = """
import itertools, os, sys
letters = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
answers = itertools.product(letters, repeat=4)
for n in range(int(sys.argv[2])):
    lines = [b"99"]
    for i in range(99):
        lines += [b"Q%d" % i, bytes(next(answers))]
    fd = os.open(os.path.join(sys.argv[1], "pupil %d" % n), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    os.write(fd, b"".join(line + b"\\r\\n" for line in lines))
    os.close(fd)
"""


# Writes argv[2] unfinished results files into argv[1], each of 99 questions answered with
# argv[3] bytes of its own Cyrillic letter, in Windows-1251.
LONG_ANSWERS = """
import os, sys
for n in range(int(sys.argv[2])):
    answer = bytes([0xC0 + n % 32]) * int(sys.argv[3])
    lines = [b"99"]
    for i in range(99):
        lines += [b"Q%d" % i, answer]
    fd = os.open(os.path.join(sys.argv[1], "pupil %d" % n), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    os.write(fd, b"".join(line + b"\\r\\n" for line in lines))
    os.close(fd)
"""


# Makes argv[3] empty files in argv[1], named argv[2] and a number of six digits from 1.
MANY_EMPTY = """
import os, sys
for n in range(1, int(sys.argv[3]) + 1):
    os.close(os.open(os.path.join(sys.argv[1], "%s%06d" % (sys.argv[2], n)), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
"""


# Holds a shared lock on argv[1], as any reader may, until its standard input closes.
HOLD_SHARED_LOCK = """
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.lockf(fd, fcntl.LOCK_SH)
print("locked", flush=True)
sys.stdin.read()
"""


def hundred_questions(right_answer):
    """A test of 100 questions Q0 .. Q99 (99 asked), each with `right_answer` first."""
    return b"100\r\n99\r\n" + b"".join(b"Q%d\r\n%s\r\nB\r\nC\r\nD\r\n" % (i, right_answer) for i in range(100))


def results_bytes():
    """A finished results file: one question, answered right, the grade that gives."""
    lines = ["1", "Столица России —", "Москва", COUNT, "1", GRADE, "3"]
    return "".join(line + "\r\n" for line in lines).encode("cp1251")


def limit_address_space():
    # A sanitized build reserves terabytes for its shadow memory: its peak stays measured.
    if not ARGS.sanitized:
        resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def as_user(uid, command):
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--"] + command


class Run:
    """A finished program: status (negative: the signal), output, peak memory, time taken
    and CPU time used. A program that stops making progress (tests/support/progress.py) is
    killed as hung."""

    def __init__(self, command, cwd, env):
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            start = time.monotonic()
            process = subprocess.Popen(command, cwd=cwd, env=env, stdout=out, stderr=err,
                                       preexec_fn=limit_address_space)
            outputs = [f"/proc/self/fd/{file.fileno()}" for file in (out, err)]
            watch = progress.Progress([process], outputs)
            self.hung = None
            while True:
                pid, status, usage = os.wait4(process.pid, os.WNOHANG)
                if pid:
                    break
                if self.hung is None:
                    self.hung = watch.stalled()
                    if self.hung:
                        process.kill()
                time.sleep(0.01)
            self.seconds = time.monotonic() - start
            self.cpu_seconds = usage.ru_utime + usage.ru_stime
            process.returncode = self.status = os.waitstatus_to_exitcode(status)
            self.peak_mib = usage.ru_maxrss / 1024
            out.seek(0)
            err.seek(0)
            self.stdout, self.stderr = out.read(), err.read()

    def __str__(self):
        return (f"status {self.status}{f' (hung, killed: {self.hung})' if self.hung else ''}, "
                f"{self.seconds:.2f} s, CPU {self.cpu_seconds:.2f} s, peak {self.peak_mib:.0f} MiB, "
                f"stderr: {self.stderr.decode(errors='replace')[:600]!r}")


@unittest.skipUnless(os.geteuid() == 0, "becoming a pupil and a teacher (setpriv) needs root")
class HostileFolder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="znanimetr-hostile-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        os.chmod(self.tmp, 0o755)
        self.home = os.path.join(self.tmp, "teacher")
        self.folder = os.path.join(self.home, "7Б")
        os.makedirs(self.folder)
        for path in (self.home, self.folder):
            os.chown(path, TEACHER, TEACHER)
        os.chmod(self.folder, 0o777)  # every pupil writes here; not sticky
        self.bashrc = os.path.join(self.home, ".bashrc")
        self.as_teacher_write(self.bashrc, b"# the teacher's shell\n")
        self.test = os.path.join(self.home, "geo.txt")
        self.as_teacher_write(self.test, b"2\r\n1\r\nQ1\r\nA\r\nB\r\nC\r\nD\r\nQ2\r\nA\r\nB\r\nC\r\nD\r\n")
        self.as_pupil_write("Иванов Иван", results_bytes())
        self.env = {"PATH": os.environ["PATH"], "HOME": self.home, "LC_ALL": "C.UTF-8",
                    "TZ": "UTC", "QT_QPA_PLATFORM": "offscreen"}
        self.background = []

    def tearDown(self):
        for process in self.background:
            process.kill()
            process.wait()

    def as_teacher_write(self, path, data):
        with open(path, "wb") as out:
            out.write(data)
        os.chown(path, TEACHER, TEACHER)

    def pupil(self, *command):
        progress.run(as_user(PUPIL, list(command)), check=True)

    def as_pupil_write(self, name, data):
        progress.run(as_user(PUPIL, ["dd", "status=none", "of=" + os.path.join(self.folder, name)]),
                     input=data, check=True)

    def as_pupil_background(self, script):
        self.background.append(subprocess.Popen(as_user(PUPIL, ["sh", "-c", script])))

    def teacher(self, *arguments):
        return Run(as_user(TEACHER, [ARGS.program, *arguments]), self.home, self.env)

    def journal(self, *options):
        """The journal where the teacher runs it; into the teacher's home when not told."""
        return self.teacher("--journal", self.folder, *options)

    def journal_at_home(self):
        """The journal written into the teacher's home, wherever it goes by default."""
        return self.journal("--output", os.path.join(self.home, "journal"))

    def csv_rows(self, path=None):
        with open(path or os.path.join(self.home, "journal.csv"), newline="", encoding="utf-8-sig") as table:
            return list(csv.reader(table, strict=True))

    def assert_journal_made(self, run):
        self.assertFalse(run.hung, str(run))
        # Written; a file passed over is told by the status and by the last line.
        skipped = bool(self.skip_lines(run))
        self.assertEqual(run.status, SOME_SKIPPED if skipped else 0, str(run))
        if skipped:
            self.assertRegex(run.stderr.decode().splitlines()[-1], r"^znanimetr: Пропущено? \d+ файл", str(run))
        names = [row[0] for row in self.csv_rows()[1:]]
        self.assertIn("Иванов Иван", names)
        return names

    def skip_lines(self, run):
        return [line for line in run.stderr.decode().split("\n") if "пропущен" in line]

    def pupils_write(self, script, *arguments):
        """`script` run by the pupil in Python, given the folder and `arguments`."""
        self.pupil(sys.executable, "-c", script, self.folder, *map(str, arguments))

    # Each row: what the pupil does, then what the teacher's run must give.

    def test_link_as_the_temporary_name(self):
        os.symlink(self.bashrc, os.path.join(self.folder, "journal.csv.new"))
        self.as_pupil_write("$(cd;touch PWNED)", results_bytes())
        run = self.journal()
        with open(self.bashrc, "rb") as shell:
            self.assertEqual(shell.read(), b"# the teacher's shell\n", "the link was written through")
        self.assert_journal_made(run)

    def test_fifo_as_the_temporary_name(self):
        self.pupil("mkfifo", "-m", "666", os.path.join(self.folder, "journal.csv.new"))
        self.assert_journal_made(self.journal())

    def test_pupil_named_as_the_temporary_name(self):
        self.as_pupil_write("journal.csv.new", results_bytes())
        self.assertIn("journal.csv.new", self.assert_journal_made(self.journal()))

    def test_pupil_named_as_the_journal(self):
        self.as_pupil_write("journal.csv", results_bytes())
        run = self.journal()
        with open(os.path.join(self.folder, "journal.csv"), "rb") as pupils:
            self.assertEqual(pupils.read(), results_bytes(), "the pupil's file was replaced")
        self.assertIn("journal.csv", self.assert_journal_made(run))

    def test_huge_sparse_file(self):
        self.pupil("truncate", "-s", "64G", os.path.join(self.folder, "huge"))
        run = self.journal_at_home()
        self.assert_journal_made(run)
        # Skipped unread: reading its 64 GiB of zeros would take minutes of CPU time.
        self.assertLess(run.cpu_seconds, 1.0 * progress.CPU_FACTOR, str(run))
        self.assertTrue(any("huge" in line and "16 МиБ" in line for line in self.skip_lines(run)), str(run))

    def test_file_growing_while_read(self):
        grown = os.path.join(self.folder, "growing")
        self.as_pupil_write("growing", b"1\r\n")
        self.as_pupil_background(f'while truncate -s +64M "{grown}"; do :; done')
        progress.wait_until(lambda: os.stat(grown).st_size >= 1 << 30, "the file to grow to 1 GiB",
                            progress.Progress(self.background, [grown]))
        run = self.journal_at_home()
        self.assert_journal_made(run)
        self.assertLess(run.peak_mib, PEAK_MEMORY_MIB, str(run))

    def test_many_large_files(self):
        for i in range(40):
            self.pupil("truncate", "-s", "15M", os.path.join(self.folder, f"large {i}"))
        run = self.journal_at_home()
        self.assert_journal_made(run)
        # A sanitized build keeps the freed reads in its quarantine (256 MiB): its peak is its
        # allocator's (323 MiB there, 35 MiB without).
        if not ARGS.sanitized:
            self.assertLess(run.peak_mib, PEAK_MEMORY_MIB, str(run))

    def test_many_files_of_short_answers(self):
        # A pair of short lines costs the journal far more than its few bytes: 50 000 files of
        # 99 answers, each answer wrong and unlike any other, all of them within the bytes
        # a folder may hold.
        test = os.path.join(self.home, "long.txt")
        self.as_teacher_write(test, b"100\r\n99\r\n" + b"".join(
            b"Q%d\r\nA\r\nB\r\nC\r\nD\r\n" % i for i in range(100)))
        self.pupil(sys.executable, "-c", MANY_ANSWERS, self.folder, "50000")
        run = self.teacher("--journal", self.folder, "--test", test, "--output",
                           os.path.join(self.home, "journal"))
        self.assertFalse(run.hung, str(run))
        self.assertEqual(run.status, SOME_SKIPPED, str(run))
        # A sanitized build pads each of these million small blocks and keeps a quarantine
        # of freed ones: its peak says nothing of the program's.
        if not ARGS.sanitized:
            self.assertLess(run.peak_mib, PEAK_MEMORY_MIB, str(run))
        # Those beyond the folder's limit are told, each on its line.
        self.assertTrue(any("64 МиБ" in line for line in self.skip_lines(run)), str(run))

    def assert_answers_peak(self, run):
        self.assertFalse(run.hung, str(run))
        self.assertEqual(run.status, SOME_SKIPPED if self.skip_lines(run) else 0, str(run))
        # As above: a sanitized build's peak is its allocator's.
        if not ARGS.sanitized:
            self.assertLessEqual(run.peak_mib, ANSWERS_PEAK_MIB, str(run))

    def test_long_answers(self):
        # Five files of 13 MiB each, the whole 64 MiB a folder may hold: every answer is on
        # the page, in UTF-8 twice its bytes, and each is among the most common wrong ones.
        test = os.path.join(self.home, "short.txt")
        self.as_teacher_write(test, hundred_questions(b"A"))
        self.pupil(sys.executable, "-c", LONG_ANSWERS, self.folder, "5", "135000")
        run = self.journal("--test", test, "--output", os.path.join(self.home, "journal"))
        self.assert_answers_peak(run)
        self.assertEqual(len(self.csv_rows()), 1 + 6, "every file is read")
        self.assertGreater(os.path.getsize(os.path.join(self.home, "journal.html")), 5 * 99 * 135000 * 2)

    def test_many_files_with_long_right_answers(self):
        # Each answer's row on the page shows the test's right answer beside it: a few bytes
        # of a file bring a long text each.
        self.pupil(sys.executable, "-c", MANY_ANSWERS, self.folder, "61000")
        for letters in (60, 255):
            with self.subTest(letters=letters):
                right = "Я" * letters
                test = os.path.join(self.home, f"right {letters}.txt")
                self.as_teacher_write(test, hundred_questions(right.encode("cp1251")))
                run = self.journal("--test", test, "--output", os.path.join(self.home, "journal"))
                self.assert_answers_peak(run)
                pupils = len(self.csv_rows()) - 1
                self.assertGreater(pupils, 1000, str(run))
                rows_shown = pupils * 99 * len(right.encode())
                self.assertGreater(os.path.getsize(os.path.join(self.home, "journal.html")), rows_shown)

    def assert_every_result_read(self, run, pupils):
        names = self.assert_journal_made(run)
        for pupil in pupils:
            self.assertIn(pupil, names, str(run))
        self.assertEqual(len(names), 1 + len(pupils), str(run))

    def test_files_of_blank_lines_crowd_out_no_result(self):
        # Twenty files of 1 MiB of blank lines, hidden and plain (the plain ones come first by
        # name and may come first in the folder's own order): none counts toward the
        # folder's limit, every result of the class is read.
        pupils = [f"Ученик {n:02}" for n in range(25)]
        for pupil in pupils:
            self.as_pupil_write(pupil, results_bytes())
        for name in [f".x{n}" for n in range(20)] + [f"x{n}" for n in range(20)]:
            self.as_pupil_write(name, b"\r\n" * (1 << 19))
        run = self.journal_at_home()
        self.assert_every_result_read(run, pupils)
        last = run.stderr.decode().splitlines()[-1]
        self.assertIn("Пропущено 40 файлов: 20 — имя начинается с точки; 20 — не похож на файл результатов", last)
        self.assertLess(run.peak_mib, PEAK_MEMORY_MIB, str(run))

    def test_many_empty_hidden_files(self):
        self.pupils_write(MANY_EMPTY, ".hidden", 100_001)
        run = self.journal_at_home()
        self.assert_every_result_read(run, [])
        self.assertIn("Пропущен 100001 файл: 100001 — имя начинается с точки", run.stderr.decode())
        self.assertLess(run.peak_mib, PEAK_MEMORY_MIB, str(run))

    def test_more_names_than_a_class_has(self):
        # 100 001 names that may be results, after Иванов Иван by name: the first 100 000 are
        # read, the last two are named as passed over, and the journal is made.
        self.pupils_write(MANY_EMPTY, "я", 100_001)
        run = self.journal_at_home()
        self.assert_every_result_read(run, [])
        stderr = run.stderr.decode()
        for name in ("я100000", "я100001"):
            self.assertIn(f"{name}: пропущен: в папке больше 100000 файлов результатов: прочитаны первые по имени",
                          stderr)
        self.assertIn("Пропущен 100001 файл: 99999 — не похож на файл результатов; "
                      "2 — в папке больше 100000 файлов результатов", stderr.splitlines()[-1])

    def test_formulas_as_names(self):
        names = ['=HYPERLINK("x.example?"&A1;"Оценки")', "+1+1", "-2+3", "@SUM(1)",
                 "\tTAB", "\rCR"]
        for name in names:
            self.as_pupil_write(name, results_bytes())
        self.assert_journal_made(self.journal_at_home())
        cells = {row[0] for row in self.csv_rows()[1:]}
        # A leading tab or CR is written out (\x09, \x0D): it starts no formula.
        written_out = {"\tTAB": "\\x09TAB", "\rCR": "\\x0DCR"}
        for name in names:
            self.assertIn(written_out.get(name, "'" + name), cells)
        grades = [row[3] for row in self.csv_rows()[1:]]
        self.assertEqual(set(grades), {"3"}, "numbers stay numbers")

    def test_terminal_escapes_in_names(self):
        names = ["\x1b]0;owned\x07\x1b[2J", "forged\rznanimetr --journal: всё хорошо", "a\nb", "\x9b2J"]
        for name in names:
            self.as_pupil_write(name, b"not results\n")
        run = self.journal_at_home()
        self.assert_journal_made(run)
        stderr = run.stderr.decode(errors="replace")
        for control in "\x1b\x07\r\x9b":
            self.assertNotIn(control, stderr)
        self.assertEqual(len(self.skip_lines(run)), len(names), stderr)
        self.assertEqual(len(stderr.splitlines()), len(names) + 1, "one line a file, then their count")

    def test_links_out_of_the_folder(self):
        self.as_teacher_write(os.path.join(self.home, "own results"), results_bytes())
        self.pupil("ln", "-s", "/etc/passwd", os.path.join(self.folder, "passwd"))
        self.pupil("ln", "-s", os.path.join(self.home, "own results"), os.path.join(self.folder, "Петров"))
        run = self.journal_at_home()
        names = self.assert_journal_made(run)
        self.assertNotIn("Петров", names, "a link was followed")
        lines = self.skip_lines(run)
        for name in ("passwd", "Петров"):
            self.assertTrue(any(f": {name}: пропущен" in line and "ссылка" in line
                                for line in lines), run.stderr.decode())

    def test_device_node(self):
        # No pupil can make one; whoever did, it is not opened. No driver answers to it.
        try:
            os.mknod(os.path.join(self.folder, "device"), 0o666 | 0o020000, os.makedev(240, 0))
        except PermissionError as error:
            self.skipTest(f"no device node can be made here: {error}")
        run = self.journal_at_home()
        self.assert_journal_made(run)
        self.assertIn("device: пропущен: это не обычный файл, а устройство или канал", run.stderr.decode())

    def test_output_into_the_shared_folder(self):
        run = self.journal("--output", os.path.join(self.folder, "журнал"))
        self.assertEqual(run.status, 1, str(run))
        lines = run.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("другие пользователи", lines[0])
        self.assertIn("--output", lines[0])
        self.assertFalse(os.path.exists(os.path.join(self.folder, "журнал.csv")))
        # Where others cannot replace one's files (sticky, as /tmp is) it is allowed.
        sticky = os.path.join(self.tmp, "sticky")
        os.mkdir(sticky)
        os.chmod(sticky, 0o1777)
        run = self.journal("--output", os.path.join(sticky, "журнал"))
        self.assertEqual(run.status, 0, str(run))
        self.assertIn("Иванов Иван", [row[0] for row in self.csv_rows(os.path.join(sticky, "журнал.csv"))])

    def test_output_through_a_folder_a_pupil_swapped(self):
        # The teacher's folder for the journals lies in the shared results folder, where
        # every pupil may rename entries. A pupil swaps it for a link to a sticky folder all
        # may read (as /tmp is), or for a folder of the pupil's own: the journal is refused,
        # not written there under the path asked for. A link above the teacher's own folders
        # (the system's, here root's) is taken as it is.
        sticky = os.path.join(self.tmp, "sticky")
        os.mkdir(sticky)
        os.chmod(sticky, 0o1777)
        reports = os.path.join(self.folder, "отчёты")
        to_home = os.path.join(self.tmp, "домой")
        os.symlink(self.home, to_home)

        def link_to_sticky():
            self.pupil("mv", reports, reports + ".old")
            self.pupil("ln", "-s", sticky, reports)

        def pupils_own_folder():
            self.pupil("mv", reports, reports + ".old")
            self.pupil("mkdir", "-m", "777", reports)

        # What the pupil does, where the journal is asked for, and the one line refusing it
        # (nothing: written where asked).
        cases = [
            ("a link to a sticky folder", link_to_sticky, os.path.join(reports, "журнал"), "символическая ссылка"),
            ("a folder of the pupil's", pupils_own_folder, os.path.join(reports, "журнал"), "другие пользователи"),
            ("nothing: the teacher's folder", lambda: None, os.path.join(reports, "журнал"), None),
            ("nothing: a system's link above the teacher's home", lambda: None,
             os.path.join(to_home, "журнал"), None),
        ]
        for what, swap, output, refusal in cases:
            with self.subTest(what):
                for leftover in (reports, reports + ".old"):
                    if os.path.islink(leftover):
                        os.remove(leftover)
                    elif os.path.isdir(leftover):
                        shutil.rmtree(leftover)
                for name in os.listdir(sticky):
                    os.remove(os.path.join(sticky, name))
                os.mkdir(reports)
                os.chown(reports, TEACHER, TEACHER)
                swap()
                run = self.journal("--output", output)
                self.assertFalse(run.hung, str(run))
                self.assertEqual(os.listdir(sticky), [], "written into the sticky folder")
                if refusal:
                    self.assertEqual(run.status, 1, str(run))
                    lines = run.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn(refusal, lines[0])
                    self.assertIn("--output", lines[0])
                    self.assertEqual(run.stdout, b"")
                    continue
                # Written; the reports' own folder in the results is named as skipped.
                self.assertEqual(run.status, 3, str(run))
                self.assertIn("это папка", run.stderr.decode().splitlines()[-1])
                printed = [line.split(" — ")[0].removeprefix("Записан файл ")
                           for line in run.stdout.decode().splitlines()]
                self.assertEqual(printed, [output + extension for extension in (".xlsx", ".html", ".csv")])
                self.assertIn("Иванов Иван", [row[0] for row in self.csv_rows(output + ".csv")])

    def test_outputs_take_the_teachers_umask(self):
        # As every file the teacher makes: 0644 less the umask, never more.
        for umask, mode in ((0o077, 0o600), (0o027, 0o640), (0o022, 0o644), (0o002, 0o644)):
            with self.subTest(umask=oct(umask)):
                base = os.path.join(self.home, f"журнал {umask:03o}")
                run = Run(as_user(TEACHER, ["sh", "-c", f'umask {umask:03o}; exec "$0" "$@"', ARGS.program,
                                            "--journal", self.folder, "--output", base]), self.home, self.env)
                self.assertEqual(run.status, 0, str(run))
                for extension in (".csv", ".html", ".xlsx"):
                    made = os.stat(base + extension)
                    self.assertEqual((made.st_uid, made.st_mode & 0o7777), (TEACHER, mode), extension)

    def quiz_as(self, uid, name, umask=None):
        """A whole quiz taken in the folder as `uid`, the results named `name`: what the
        quiz printed (its error boxes, then "step N", 3 for a quiz finished)."""
        shell = (f"umask {umask:03o}; " if umask is not None else "") + 'exec "$0" "$@"'
        run = progress.run(as_user(uid, ["sh", "-c", shell, ARGS.pupil_quiz, self.test, name]),
                           cwd=self.folder, env=dict(self.env, HOME="/nonexistent"), capture_output=True)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
        return run.stdout.decode()

    def may_write(self, uid, path):
        """Whether `uid` can open `path` for appending."""
        return progress.run(as_user(uid, ["sh", "-c", 'exec 3>>"$0"', path]),
                            stderr=subprocess.DEVNULL).returncode == 0

    def test_planted_empty_file_under_a_classmates_name(self):
        # The pupil makes an empty file anyone may write under the classmate's name. Where
        # the folder lets the classmate move it (not sticky) it is moved aside and the quiz
        # makes the classmate's own file, which the planter cannot write; in a sticky folder
        # it cannot be moved, and the quiz refuses the name: nothing of the classmate's
        # goes into it.
        name = "Петров Пётр"
        plant = os.path.join(self.folder, name)
        for mode, printed in ((0o777, "step 3\n"), (0o1777, "File access denied.\nstep 0\n")):
            with self.subTest(folder=oct(mode)):
                for leftover in (plant, plant + ".~1~"):
                    if os.path.lexists(leftover):
                        os.remove(leftover)
                os.chmod(self.folder, mode)
                self.pupil("sh", "-c", 'umask 0; : > "$0"', plant)
                self.assertEqual(self.quiz_as(CLASSMATE, name), printed)
                if mode & 0o1000:
                    self.assertEqual(os.stat(plant).st_uid, PUPIL)
                    self.assertEqual(os.path.getsize(plant), 0, "the plant was written")
                    self.assertFalse(os.path.exists(plant + ".~1~"))
                    continue
                moved = os.stat(plant + ".~1~")
                self.assertEqual((moved.st_uid, moved.st_size), (PUPIL, 0), "the plant is kept as it was")
                made = os.stat(plant)
                self.assertEqual(made.st_uid, CLASSMATE)
                self.assertEqual(made.st_mode & 0o7777, 0o644)
                self.assertFalse(self.may_write(PUPIL, plant), "the planter can write the result")
                with open(plant, "rb") as results:
                    self.assertIn(f"\r\n{GRADE}\r\n", results.read().decode("cp1251"), "the quiz finished there")

    def test_a_group_writable_umask_gives_a_file_no_classmate_writes(self):
        self.assertEqual(self.quiz_as(CLASSMATE, "Петров Пётр", umask=0o002), "step 3\n")
        results = os.path.join(self.folder, "Петров Пётр")
        self.assertEqual(os.stat(results).st_mode & 0o7777, 0o644)
        self.assertFalse(self.may_write(PUPIL, results))

    def test_a_readers_lock_does_not_block_a_retake(self):
        name = "Петров Пётр"
        results = os.path.join(self.folder, name)
        self.assertEqual(self.quiz_as(CLASSMATE, name), "step 3\n")
        with open(results, "rb") as first:
            earlier = first.read()
        # The pupil holds a shared lock on the classmate's finished file, as a reader may.
        reader = subprocess.Popen(as_user(PUPIL, [sys.executable, "-c", HOLD_SHARED_LOCK, results]),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.background.append(reader)
        self.addCleanup(reader.stdout.close)
        self.addCleanup(reader.stdin.close)
        self.assertEqual(reader.stdout.readline(), b"locked\n")
        self.assertEqual(self.quiz_as(CLASSMATE, name), "step 3\n")
        with open(results + ".~1~", "rb") as kept:
            self.assertEqual(kept.read(), earlier)
        self.assertEqual(os.stat(results).st_uid, CLASSMATE)

    def launcher(self, test, folder):
        return self.teacher("--launcher", test, folder)

    def test_launchers_of_two_classes(self):
        other = os.path.join(self.home, "7А")
        os.mkdir(other)
        os.chown(other, TEACHER, TEACHER)
        first, second = self.launcher(self.test, self.folder), self.launcher(self.test, other)
        self.assertEqual((first.status, second.status), (0, 0), f"{first}; {second}")
        made = os.listdir(os.path.join(self.home, ".local/share/applications"))
        self.assertEqual(len(made), 2, made)
        again = self.launcher(self.test, other)
        self.assertTrue(again.stdout.decode().startswith("Ярлык заменён: "), again.stdout.decode())

    def test_launcher_of_a_test_the_quiz_refuses(self):
        bom = os.path.join(self.home, "bom.txt")
        with open(self.test, "rb") as test:
            self.as_teacher_write(bom, b"\xef\xbb\xbf" + test.read())
        run = self.launcher(bom, self.folder)
        self.assertEqual(run.status, 1, str(run))
        self.assertIn(f"{bom}:1: ошибка: ", run.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local/share/applications"))
                         and os.listdir(os.path.join(self.home, ".local/share/applications")))

    def test_launcher_of_a_folder_a_desktop_file_cannot_hold(self):
        # Not UTF-8, a line feed, a terminal escape: each refused, no launcher written.
        for name in (b"7\xc1", b"7\nExec=evil", b"7\x1b[2J"):
            with self.subTest(name=name):
                folder = os.path.join(self.home.encode(), name)
                os.mkdir(folder)
                os.chown(folder, TEACHER, TEACHER)
                run = Run(as_user(TEACHER, [ARGS.program.encode(), b"--launcher", self.test.encode(), folder]),
                          self.home, self.env)
                self.assertEqual(run.status, 1, str(run))
                self.assertIn("UTF-8", run.stderr.decode(errors="replace"))
                self.assertNotIn(b"\x1b", run.stderr)
        applications = os.path.join(self.home, ".local/share/applications")
        self.assertFalse(os.path.exists(applications) and os.listdir(applications))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--pupil-quiz", required=True, help="tests/quiz's pupil_quiz")
    parser.add_argument("--sanitized", action="store_true", help="the program is built with ASan")
    ARGS, rest = parser.parse_known_args()
    ARGS.program = os.path.abspath(ARGS.program)
    ARGS.pupil_quiz = os.path.abspath(ARGS.pupil_quiz)
    unittest.main(argv=[sys.argv[0]] + rest)
