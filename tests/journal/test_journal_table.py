"""The built program's --journal over a folder of results files: the CSV read back with a
real CSV reader and compared cell by cell, the skip lines, the marks on the page."""

import argparse
import csv
import fcntl
import os
import pwd
import re
import struct
import subprocess
import sys
import shutil
import tempfile
import time
import unittest

import progress

ARGS = None

COUNT = "Количество правильных ответов"
GRADE = "Ваша оценка"
MODIFIED = 1767261600  # 2026-01-01 10:00 UTC

TEST = [
    ("Столица России —", ["Москва", "Казань", "Омск", "Тверь"]),
    ("Самое глубокое озеро мира —", ["Байкал", "Ладожское озеро", "Онежское озеро", "Каспийское море"]),
    ("Какой океан омывает Россию с севера?", ["Северный Ледовитый", "Тихий", "Атлантический", "Индийский"]),
]


def cp1251_lines(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp1251")


def results(pairs, summary=None, asked=None):
    """A results file: the count, the pairs, and the summary (right answers, grade) if given."""
    lines = [str(len(pairs) if asked is None else asked)]
    for question, answer in pairs:
        lines += [question, answer]
    if summary is not None:
        lines += [COUNT, str(summary[0]), GRADE, str(summary[1])]
    return cp1251_lines(lines)


Q1, Q2, Q3 = (question for question, _ in TEST)

HEADER = ["Ученик", "Вопросов", "Правильных", "Оценка", "Завершён", "Изменён", "Попытка", "Время",
          "Состояние", "Учётная запись"]
CHANGED = "2026-01-01 10:00"
# Whose account writes the fixtures: this test's.
ACCOUNT = pwd.getpwuid(os.geteuid()).pw_name

# Each fixture: file name -> bytes, seconds from the file's birth to its last change (None:
# changed before it was born, as a copied file is), and the row expected for it (None: skipped).
FIXTURES = {
    "Иванов Иван": (results([(Q1, "Москва"), (Q2, "Байкал")], (2, 5)), 754,
                    ["Иванов Иван", "2", "2", "5", "да", None, "3", "12:34", "завершён"]),
    # Earlier attempts kept as numbered backups: ~2~ before ~10~, NAME itself the latest.
    "Иванов Иван.~10~": (results([(Q1, "Казань"), (Q2, "Байкал")], (1, 3)), 3725,
                         ["Иванов Иван", "2", "1", "3", "да", None, "2", "1:02:05", "завершён"]),
    "Иванов Иван.~2~": (results([(Q1, "Омск")], asked=2), 5,
                        ["Иванов Иван", "2", "", "", "нет", None, "1", "0:05", "прерван"]),
    # Not a backup's number: a pupil of its own.
    "Иванов Иван.~01~": (results([(Q1, "Москва")], (1, 3), asked=1), None,
                         ["Иванов Иван.~01~", "1", "1", "3", "да", CHANGED, "1", "", "завершён"]),
    "Петров, \"Пётр\" Смит": (results([(Q1, "Казань"), (Q3, "Северный Ледовитый")], (1, 3)), None,
                               ["Петров, \"Пётр\" Смит", "2", "1", "3", "да", CHANGED, "1", "", "завершён"]),
    "Сидорова": (results([(Q2, "Онежское озеро")], asked=3), None,
                 ["Сидорова", "3", "", "", "нет", CHANGED, "1", "", "прерван"]),
    "Алексеев": (cp1251_lines(["0", COUNT, "0", GRADE, "1"]), None,
                 ["Алексеев", "0", "0", "1", "да", CHANGED, "1", "", "завершён"]),
    "Борисов": (results([(Q1, "Омск"), (Q3, "Тихий")], (2, 5)), None,
                ["Борисов", "2", "2 (по тесту: 0)", "5 (по тесту: 1)", "да", CHANGED, "1", "", "завершён"]),
    "Григорьев": (results([("Сколько будет 2 + 2?", "4")], (1, 3)), None,
                  ["Григорьев", "1", "1", "3", "да", CHANGED, "1", "", "завершён"]),
    "notes.txt": ("Список класса\n".encode("utf-8"), None, None),
}

LOCKED = "Дмитриев"


def birth_ns(path):
    """The file's birth time in nanoseconds, as statx gives it (0 where it is not kept)."""
    seconds, _, fraction = subprocess.run(["stat", "-c", "%.9W", path], capture_output=True,
                                          text=True, check=True).stdout.strip().partition(".")
    return int(seconds) * 10**9 + int(fraction or 0)


def set_changed(path, taken):
    """The last change `taken` seconds (and a part of one) after the birth, or at MODIFIED."""
    if taken is None:
        os.utime(path, (MODIFIED, MODIFIED))
        return None
    born = birth_ns(path)
    changed = (born // 10**9 + taken + 1) * 10**9  # a whole second: birth + taken + less than 1
    os.utime(path, ns=(changed, changed))
    return time.strftime("%Y-%m-%d %H:%M", time.gmtime(changed // 10**9))


def write_fixtures(folder):
    expected = []
    for name, (data, taken, row) in FIXTURES.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(data)
        changed = set_changed(path, taken)
        if row:
            expected.append([changed if cell is None else cell for cell in row] + [ACCOUNT])
    path = os.path.join(folder, "geografiya.txt")
    lines = [str(len(TEST)), "2"]
    for question, answers in TEST:
        lines += [question] + answers
    with open(path, "wb") as out:
        out.write(cp1251_lines(lines))
    # By name, then by attempt.
    expected.sort(key=lambda row: (row[0].lower(), int(row[6])))
    return path, expected


class JournalTable(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.tmp.name, "класс")
        os.mkdir(self.folder)
        # The teacher's own folder, where the journal goes by default.
        self.here = os.path.join(self.tmp.name, "учитель")
        os.mkdir(self.here)
        self.test, self.expected = write_fixtures(self.folder)
        self.env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")

    def tearDown(self):
        self.tmp.cleanup()

    def journal(self, *options):
        return progress.run([ARGS.program, "--journal", self.folder, *options],
                            capture_output=True, env=self.env, cwd=self.here)

    def read_csv(self, path):
        with open(path, "rb") as raw:
            self.assertTrue(raw.read().startswith(b"\xef\xbb\xbf"))
        with open(path, newline="", encoding="utf-8-sig") as table:
            return list(csv.reader(table, strict=True))

    def test_csv_cell_by_cell(self):
        run = self.journal("--test", self.test)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        rows = self.read_csv(os.path.join(self.here, "journal.csv"))
        self.assertEqual(rows[0], HEADER)
        expected = self.expected
        self.assertEqual(len(rows) - 1, len(expected))
        for got, want in zip(rows[1:], expected):
            for column, (cell, wanted) in enumerate(zip(got, want)):
                self.assertEqual(cell, wanted, f"{want[0]}, {rows[0][column]}")
            self.assertEqual(len(got), len(want))
        with open(os.path.join(self.here, "journal.csv"), "rb") as raw:
            self.assertIn(b'"\xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2, ""', raw.read())

        stderr = run.stderr.decode()
        skipped = [line for line in stderr.splitlines() if "пропущен" in line]
        self.assertEqual(len(skipped), 2, stderr)  # notes.txt and the test itself
        self.assertTrue(any("notes.txt" in line for line in skipped))
        self.assertTrue(any("geografiya.txt: пропущен: это файл теста" in line for line in skipped))
        self.assertIn("Григорьев: вопросы не из теста", stderr)

        # One line a file written, with its full path.
        written = run.stdout.decode().splitlines()
        self.assertEqual(len(written), 3, written)
        for line, extension in zip(written, (".xlsx", ".html", ".csv")):
            path = os.path.join(self.here, "journal" + extension)
            self.assertTrue(line.startswith("Записан файл " + path + " — "), line)
            self.assertTrue(os.path.isfile(path))

    def test_page_marks_and_question_table(self):
        run = self.journal("--test", self.test, "--output", os.path.join(self.tmp.name, "отчёт"))
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(self.here, "journal.csv")))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "journal.csv")))
        with open(os.path.join(self.tmp.name, "отчёт.html"), encoding="utf-8") as page:
            html = page.read()
        self.assertEqual(html.count('<tr class="edited">'), 1)
        self.assertIn("Не учтены в таблице вопросов", html)
        self.assertIn("Григорьев", html)
        # Q1 asked of Иванов, Петров and Борисов, right once; Казань and Омск once each.
        # The latest finished attempt of each: 1, 5, 3, 5, 3, 3.
        self.assertIn("Средняя оценка: <b>3,33</b>", html)
        # Q1 asked of Иванов (three times), Петров, Борисов and Иванов Иван.~01~; right twice;
        # Казань twice, Омск twice: both listed.
        self.assertIn("Столица России —</td><td class=\"number\">6</td><td class=\"number\">33&nbsp;%"
                      "</td><td class=\"number\">—</td><td>«Казань»; «Омск» (каждый:&nbsp;2)</td>", html)
        self.assertNotIn("<script", html)

    def test_a_file_held_for_writing_is_unfinished(self):
        path = os.path.join(self.folder, LOCKED)
        with open(path, "wb") as out:
            out.write(results([(Q1, "Москва"), (Q2, "Байкал")], (2, 5)))
        os.utime(path, (MODIFIED, MODIFIED))
        fd = os.open(path, os.O_WRONLY)
        try:
            # struct flock: type, whence, start, len, pid; the whole file, write lock.
            lock = struct.pack("hhqqi", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
            fcntl.fcntl(fd, fcntl.F_OFD_SETLK, lock)
            run = self.journal()
        finally:
            os.close(fd)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        rows = self.read_csv(os.path.join(self.here, "journal.csv"))
        row = next(row for row in rows if row[0] == LOCKED)
        self.assertEqual(row, [LOCKED, "2", "", "", "нет", CHANGED, "1", "", "идёт", ACCOUNT])

        # Closed, the same file reads as finished.
        run = self.journal()
        rows = self.read_csv(os.path.join(self.here, "journal.csv"))
        self.assertEqual(next(row for row in rows if row[0] == LOCKED)[4:], ["да", CHANGED, "1", "", "завершён", ACCOUNT])

    @unittest.skipUnless(os.geteuid() == 0, "giving a file to another account needs root")
    def test_each_file_shows_the_account_that_owns_it(self):
        # Two pupils' names from one account, one from an account the system does not know.
        nobody = pwd.getpwnam("nobody").pw_uid
        unknown = 4000000123
        with self.assertRaises(KeyError):
            pwd.getpwuid(unknown)
        owners = {"Иванов Иван": nobody, "Сидорова": nobody, "Алексеев": unknown}
        for name, uid in owners.items():
            os.chown(os.path.join(self.folder, name), uid, -1)
        run = self.journal()
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        rows = self.read_csv(os.path.join(self.here, "journal.csv"))
        accounts = {(row[0], row[6]): row[9] for row in rows[1:]}
        self.assertEqual(accounts[("Иванов Иван", "3")], "nobody")
        self.assertEqual(accounts[("Сидорова", "1")], "nobody")
        self.assertEqual(accounts[("Алексеев", "1")], str(unknown))
        self.assertEqual(accounts[("Иванов Иван", "1")], ACCOUNT)  # its backups are the test's
        with open(os.path.join(self.here, "journal.html"), encoding="utf-8") as page:
            html = page.read()
        table = re.search(r'<table class="accounts">.*?</table>', html).group(0)
        cells = re.findall(r"<tr(?: class=\"check\")?><td><bdi>([^<]*)</bdi></td><td class=\"number\">(\d+)</td>"
                           r"<td>(.*?)</td>", table)
        count = {account: (int(attempts), re.sub("</?bdi>", "", names)) for account, attempts, names in cells}
        self.assertEqual(count[str(unknown)], (1, "Алексеев"))
        self.assertEqual(count["nobody"], (2, "Иванов Иван, Сидорова"))
        self.assertIn('<tr class="check"><td><bdi>nobody</bdi></td>', table)
        self.assertEqual(count[ACCOUNT][0], len(self.expected) - 3)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"),
                         "mounting a file system without birth times needs root")
    def test_a_file_system_without_birth_times_leaves_the_time_empty(self):
        # ramfs keeps no birth time; the same file on the test's own file system shows one.
        ramfs = os.path.join(self.tmp.name, "ramfs")
        os.mkdir(ramfs)
        source = os.path.join(self.folder, "Иванов Иван")
        script = ('mount -t ramfs ramfs "$1" && cp "$2" "$1/" && touch -m -d "@$(($(date +%s) + 100))" '
                  '"$1/Иванов Иван" && exec "$3" --journal "$1" --output "$4"')
        output = os.path.join(self.tmp.name, "ramfs-journal")
        run = progress.run(["unshare", "--mount", "sh", "-c", script, "sh", ramfs, source,
                              ARGS.program, output], capture_output=True, env=self.env)
        if run.returncode != 0 and b"mount" in run.stderr:
            self.skipTest("ramfs cannot be mounted here: " + run.stderr.decode())
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        rows = self.read_csv(output + ".csv")
        self.assertEqual(len(rows), 2)
        self.assertEqual(rows[1][0], "Иванов Иван")
        self.assertEqual(rows[1][7:], ["", "завершён", ACCOUNT])
        self.assertEqual(next(row for row in self.expected if row[6] == "3")[7], "12:34")

    def test_wrong_command_lines_and_missing_things(self):
        # A test the quiz refuses (one question, five asked), and a good test under a name
        # that Windows-1251 cannot hold.
        refused = os.path.join(self.tmp.name, "refused.txt")
        with open(refused, "wb") as file:
            file.write(b"1\r\n5\r\nQ\r\nA\r\nB\r\nC\r\nD\r\n")
        unnamable = os.path.join(self.tmp.name, "тест ✓.txt")
        shutil.copy(self.test, unnamable)
        cases = [
            ([ARGS.program, "--journal", self.folder, "--test", refused], 1),
            ([ARGS.program, "--journal", self.folder, "--test", unnamable], 1),
            ([ARGS.program, "--journal"], 2),
            ([ARGS.program, "--journal", self.folder, "--test"], 2),
            ([ARGS.program, "--journal", self.folder, "--colour"], 2),
            ([ARGS.program, "--journal", os.path.join(self.tmp.name, "нет")], 1),
            ([ARGS.program, "--journal", self.folder, "--test", os.path.join(self.tmp.name, "нет")], 1),
            ([ARGS.program, "--journal", self.folder, "--output", "/nonexistent/x"], 1),
        ]
        for command, status in cases:
            with self.subTest(command=command[2:]):
                run = progress.run(command, capture_output=True, env=self.env)
                self.assertEqual(run.returncode, status)
                self.assertTrue(run.stderr.decode().startswith("znanimetr: "))
                if command[-1] == unnamable:
                    self.assertIn("нет в Windows-1251", run.stderr.decode())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
