"""The built program's --journal over a folder of results files: the CSV read back with a
real CSV reader and compared cell by cell, the skip lines, the marks on the page."""

import argparse
import csv
import fcntl
import os
import struct
import subprocess
import sys
import shutil
import tempfile
import unittest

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

# Each fixture: file name -> bytes, and the row expected for it (None: skipped).
FIXTURES = {
    "Иванов Иван": (results([(Q1, "Москва"), (Q2, "Байкал")], (2, 5)),
                    ["Иванов Иван", "2", "2", "5", "да", "2026-01-01 10:00"]),
    "Петров, \"Пётр\" Смит": (results([(Q1, "Казань"), (Q3, "Северный Ледовитый")], (1, 3)),
                               ["Петров, \"Пётр\" Смит", "2", "1", "3", "да", "2026-01-01 10:00"]),
    "Сидорова": (results([(Q2, "Онежское озеро")], asked=3),
                 ["Сидорова", "3", "", "", "нет", "2026-01-01 10:00"]),
    "Алексеев": (cp1251_lines(["0", COUNT, "0", GRADE, "1"]),
                 ["Алексеев", "0", "0", "1", "да", "2026-01-01 10:00"]),
    "Борисов": (results([(Q1, "Омск"), (Q3, "Тихий")], (2, 5)),
                ["Борисов", "2", "2 (по тесту: 0)", "5 (по тесту: 1)", "да", "2026-01-01 10:00"]),
    "Григорьев": (results([("Сколько будет 2 + 2?", "4")], (1, 3)),
                  ["Григорьев", "1", "1", "3", "да", "2026-01-01 10:00"]),
    "notes.txt": ("Список класса\n".encode("utf-8"), None),
}

LOCKED = "Дмитриев"


def write_fixtures(folder):
    for name, (data, _) in FIXTURES.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(data)
        os.utime(path, (MODIFIED, MODIFIED))
    path = os.path.join(folder, "geografiya.txt")
    lines = [str(len(TEST)), "2"]
    for question, answers in TEST:
        lines += [question] + answers
    with open(path, "wb") as out:
        out.write(cp1251_lines(lines))
    return path


class JournalTable(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.tmp.name, "класс")
        os.mkdir(self.folder)
        # The teacher's own folder, where the journal goes by default.
        self.here = os.path.join(self.tmp.name, "учитель")
        os.mkdir(self.here)
        self.test = write_fixtures(self.folder)
        self.env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")

    def tearDown(self):
        self.tmp.cleanup()

    def journal(self, *options):
        return subprocess.run([ARGS.program, "--journal", self.folder, *options],
                              capture_output=True, env=self.env, cwd=self.here, timeout=30)

    def read_csv(self, path):
        with open(path, "rb") as raw:
            self.assertTrue(raw.read().startswith(b"\xef\xbb\xbf"))
        with open(path, newline="", encoding="utf-8-sig") as table:
            return list(csv.reader(table, strict=True))

    def test_csv_cell_by_cell(self):
        run = self.journal("--test", self.test)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        rows = self.read_csv(os.path.join(self.here, "journal.csv"))
        self.assertEqual(rows[0], ["Ученик", "Вопросов", "Правильных", "Оценка", "Завершён", "Изменён"])
        expected = sorted((row for _, row in FIXTURES.values() if row),
                          key=lambda row: row[0].lower())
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
        self.assertTrue(any("geografiya.txt: пропущен, не файл результатов: это файл теста" in line
                            for line in skipped))
        self.assertIn("Григорьев: вопросы не из теста", stderr)

    def test_page_marks_and_question_table(self):
        run = self.journal("--test", self.test, "--output", os.path.join(self.tmp.name, "отчёт"))
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(self.here, "journal.csv")))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "journal.csv")))
        with open(os.path.join(self.tmp.name, "отчёт.html"), encoding="utf-8") as page:
            html = page.read()
        self.assertEqual(html.count('<tr class="edited">'), 1)
        self.assertIn("Средняя оценка: <b>3,40</b>", html)  # 5, 3, 1, 5, 3
        self.assertIn("Не учтены в таблице вопросов", html)
        self.assertIn("Григорьев", html)
        # Q1 asked of Иванов, Петров and Борисов, right once; Казань and Омск once each.
        self.assertIn("Столица России —</td><td class=\"number\">3</td><td class=\"number\">33&nbsp;%"
                      "</td><td>Казань (1)</td>", html)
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
        self.assertEqual(row, [LOCKED, "2", "", "", "нет", "2026-01-01 10:00"])

        # Closed, the same file reads as finished.
        run = self.journal()
        rows = self.read_csv(os.path.join(self.here, "journal.csv"))
        self.assertEqual(next(row for row in rows if row[0] == LOCKED)[4], "да")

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
                run = subprocess.run(command, capture_output=True, env=self.env, timeout=30)
                self.assertEqual(run.returncode, status)
                self.assertTrue(run.stderr.decode().startswith("znanimetr: "))
                if command[-1] == unnamable:
                    self.assertIn("нет в Windows-1251", run.stderr.decode())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
