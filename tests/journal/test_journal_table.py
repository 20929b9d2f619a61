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
# changed before it was born, as a copied file is), and the row expected for it with the test
# (None: skipped).
FIXTURES = {
    "Иванов Иван": (results([(Q1, "Москва"), (Q2, "Байкал")], (2, 5)), 754,
                    ["Иванов Иван", "2", "2", "5", "да", None, "3", "12 мин 34 с", "завершён"]),
    # Earlier attempts kept as numbered backups: ~2~ before ~10~, NAME itself the latest.
    "Иванов Иван.~10~": (results([(Q1, "Казань"), (Q2, "Байкал")], (1, 3)), 3725,
                         ["Иванов Иван", "2", "1", "3", "да", None, "2", "1 ч 02 мин", "завершён"]),
    # Left before its summary: its right answers so far, by the test.
    "Иванов Иван.~2~": (results([(Q1, "Москва"), (Q2, "Ладожское озеро")], asked=2), 5,
                        ["Иванов Иван", "2", "1 из 2", "", "нет", None, "1", "5 с", "прерван"]),
    # Not a backup's number: a pupil of its own.
    "Иванов Иван.~01~": (results([(Q1, "Москва")], (1, 3), asked=1), None,
                         ["Иванов Иван.~01~", "1", "1", "3", "да", CHANGED, "1", "",
                          "завершён; не совпадает с тестом: в файле 1 вопрос, а тест задаёт 2"]),
    "Петров, \"Пётр\" Смит": (results([(Q1, "Казань"), (Q3, "Северный Ледовитый")], (1, 3)), None,
                               ["Петров, \"Пётр\" Смит", "2", "1", "3", "да", CHANGED, "1", "", "завершён"]),
    # Left after one of the two questions the test asks: not marked for its count.
    "Сидорова": (results([(Q2, "Онежское озеро")], asked=2), None,
                 ["Сидорова", "2", "0 из 1", "", "нет", CHANGED, "1", "", "прерван"]),
    "Алексеев": (cp1251_lines(["0", COUNT, "0", GRADE, "1"]), None,
                 ["Алексеев", "0", "0", "1", "да", CHANGED, "1", "",
                  "завершён; не совпадает с тестом: в файле 0 вопросов, а тест задаёт 2"]),
    "Борисов": (results([(Q1, "Омск"), (Q3, "Тихий")], (2, 5)), None,
                ["Борисов", "2", "2 (по тесту: 0)", "5 (по тесту: 1)", "да", CHANGED, "1", "",
                 "завершён; не совпадает с тестом: оценка 5, а за 0 правильных ответов из 2 ставится 1"]),
    "Григорьев": (results([("Сколько будет 2 + 2?", "4")], (1, 3)), None,
                  ["Григорьев", "1", "1", "3", "да", CHANGED, "1", "", "завершён; не совпадает с тестом: "
                   "в файле вопросы не из этого теста; в файле 1 вопрос, а тест задаёт 2"]),
    "notes.txt": ("Список класса\n".encode("utf-8"), None, None),
}

LOCKED = "Дмитриев"

# The journal's status when it is written without some of the folder's files (here
# notes.txt and the test, which lie among the results).
SOME_SKIPPED = 3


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
        self.assertEqual(run.returncode, SOME_SKIPPED, run.stderr.decode())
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
        # The last line: how many were passed over, and why.
        self.assertEqual(stderr.splitlines()[-1],
                         "znanimetr: Пропущено 2 файла: 1 — не похож на файл результатов; 1 — это файл теста.")

        # One line a file written, with its full path.
        written = run.stdout.decode().splitlines()
        self.assertEqual(len(written), 3, written)
        for line, extension in zip(written, (".xlsx", ".html", ".csv")):
            path = os.path.join(self.here, "journal" + extension)
            self.assertTrue(line.startswith("Записан файл " + path + " — "), line)
            self.assertTrue(os.path.isfile(path))

    def test_page_marks_and_question_table(self):
        run = self.journal("--test", self.test, "--output", os.path.join(self.tmp.name, "отчёт"))
        self.assertEqual(run.returncode, SOME_SKIPPED, run.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(self.here, "journal.csv")))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "journal.csv")))
        with open(os.path.join(self.tmp.name, "отчёт.html"), encoding="utf-8") as page:
            html = page.read()
        # Борисов edited by hand; Иванов Иван.~01~, Алексеев and Григорьев not of this test.
        self.assertEqual(html.count('<tr class="edited">'), 4)
        self.assertIn("Не учтены в таблице вопросов", html)
        self.assertIn("Григорьев", html)
        # The latest finished attempt of each that agrees with the test: Иванов Иван's 5 and
        # Петров's 3; the others are named under the mean.
        self.assertIn("Средняя оценка: <b>4,00</b>", html)
        self.assertIn("<bdi>Алексеев</bdi> (оценка 1), <bdi>Борисов</bdi> (оценка 5), <bdi>Григорьев</bdi> "
                      "(оценка 3), <bdi>Иванов Иван.~01~</bdi> (оценка 3).", html)
        self.assertIn("<span class=\"skip-count\">Пропущено 2 файла: ", html)
        # Q1 in the pupils' latest finished attempts: Иванов Иван's (right), Иванов Иван.~01~'s
        # (right), Петров's (Казань) and Борисов's (Омск), both listed; in six attempts in all,
        # Иванов Иван's earlier two among them. Four pupils: no flag yet.
        self.assertIn("Столица России —</td><td class=\"number\">4</td><td class=\"number\">50&nbsp;%"
                      "</td><td class=\"number\">—</td><td>«Казань»; «Омск» (каждый:&nbsp;1)</td>"
                      "<td class=\"number\">6</td>", html)
        self.assertNotIn("проверьте вопрос</span>", html)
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
        self.assertEqual(run.returncode, SOME_SKIPPED, run.stderr.decode())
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
        self.assertEqual(run.returncode, SOME_SKIPPED, run.stderr.decode())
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
        self.assertEqual(next(row for row in self.expected if row[6] == "3")[7], "12 мин 34 с")

    def test_forged_files_are_marked_and_left_out_of_the_mean(self):
        # A test of four questions that asks three; the folder holds its results alone.
        test = os.path.join(self.tmp.name, "forged-test.txt")
        extra = ("Самая длинная река России —", ["Лена", "Волга", "Обь", "Енисей"])
        lines = [str(len(TEST) + 1), "3"]
        for question, answers in TEST + [extra]:
            lines += [question] + answers
        with open(test, "wb") as out:
            out.write(cp1251_lines(lines))
        folder = os.path.join(self.tmp.name, "подделки")
        os.mkdir(folder)
        mark = "не совпадает с тестом: "
        # Each: name, bytes, the state cell with the test, and without it.
        cases = [
            ("Честный", results([(Q1, "Москва"), (Q2, "Байкал"), (Q3, "Тихий")], (2, 3)), "завершён", "завершён"),
            ("Бросивший", results([(Q2, "Байкал")], asked=3), "прерван", "прерван"),
            ("Выдумщик", results([("Столица Франции —", "Париж"), ("2 + 2 =", "4"), ("Цвет неба —", "синий")],
                                 (3, 5)),
             "завершён; " + mark + "в файле вопросы не из этого теста", "завершён"),
            ("Два вопроса", results([(Q1, "Москва"), (Q2, "Байкал")], (2, 5)),
             "завершён; " + mark + "в файле 2 вопроса, а тест задаёт 3", "завершён"),
            ("Трижды", results([(Q1, "Москва")] * 3, (3, 5)),
             "завершён; " + mark + f"вопрос «{Q1}» задан 3 раза", "завершён"),
            ("Оценка", results([(Q1, "Омск"), (Q2, "Байкал"), (Q3, "Тихий")], (1, 5)),
             "завершён; " + mark + "оценка 5, а за 1 правильный ответ из 3 ставится 1",
             "завершён; не совпадает со шкалой: оценка 5, а за 1 правильный ответ из 3 ставится 1"),
        ]
        for name, data, _, _ in cases:
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
        for with_test, state_column, mean in ((True, 2, "3,00"), (False, 3, "4,50")):
            with self.subTest(with_test=with_test):
                output = os.path.join(self.tmp.name, "подделки-журнал")
                run = progress.run([ARGS.program, "--journal", folder, *(["--test", test] if with_test else []),
                                    "--output", output], capture_output=True, env=self.env, cwd=self.here)
                # Nothing passed over: the status is 0 and no line says otherwise.
                self.assertEqual(run.returncode, 0, run.stderr.decode())
                self.assertNotIn("Пропущен", run.stderr.decode())
                states = {row[0]: row[8] for row in self.read_csv(output + ".csv")[1:]}
                self.assertEqual(states, {case[0]: case[state_column] for case in cases})
                with open(output + ".html", encoding="utf-8") as page:
                    html = page.read()
                # With the test only Честный's 3 counts; without it, the forged 5s count too.
                self.assertIn(f"Средняя оценка: <b>{mean}</b>", html)
                for name, _, with_mark, without_mark in cases:
                    shown = with_mark if with_test else without_mark
                    if mark in shown or "шкалой" in shown:
                        self.assertIn(f"<bdi>{name}</bdi> (оценка ", html.split("Не учтены в средней и в диаграмме (файл не совпадает")[-1].split("</p>")[0])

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
