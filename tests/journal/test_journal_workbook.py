"""The built program's journal.xlsx read back two ways: by openpyxl for the cells' types and
formats, and by LibreOffice (headless, one conversion of every sheet to CSV) for what a
teacher sees; the question figures checked against a computation of their own here."""

import argparse
import csv
import datetime
import glob
import html
import math
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import unittest

import openpyxl

import progress

from test_journal_table import COUNT, FIXTURES, GRADE, HEADER, SOME_SKIPPED, TEST, cp1251_lines, results, write_fixtures

ARGS = None

# The fills of an answer right and wrong.
RIGHT, WRONG = "FFC6EFCE", "FFFFC7CE"


def answered_pairs(data):
    """The (question, answer) pairs of a results file's bytes."""
    lines = data.decode("cp1251").split("\r\n")[1:]
    pairs = []
    while len(lines) >= 2 and lines[0] != COUNT:
        pairs.append((lines[0], lines[1]))
        lines = lines[2:]
    return pairs


def answer_cells(sheet):
    """The «Ответы» sheet: its header, and each row's (name, attempt, {column: (answer, fill)})."""
    rows = list(sheet.iter_rows())
    header = [cell.value for cell in rows[0]]
    attempts = []
    for row in rows[1:]:
        answers = {cell.column - 1: (cell.value, cell.fill.fgColor.rgb if cell.fill.fill_type else None)
                   for cell in row[2:] if cell.value is not None}
        attempts.append((row[0].value, row[1].value, answers))
    return header, attempts


# Texts a spreadsheet would run as formulas if they were written as such.
FORMULA_NAME = "=2+3"
FORMULA_ANSWER = '=HYPERLINK("http://example.invalid/";"нажми")'


def run_journal(folder, test, output):
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
    run = progress.run([ARGS.program, "--journal", folder, "--test", test, "--output", output],
                       capture_output=True, env=env)
    # The test, in the folder, is passed over: the status says so.
    assert run.returncode == SOME_SKIPPED, run.stderr.decode()


def convert_with_libreoffice(workbook, folder):
    """Every sheet of `workbook` as CSV, as LibreOffice shows the cells: {sheet: rows}."""
    profile = os.path.join(folder, "profile")
    # Field separator, quote, UTF-8, first line, cell formats, quote all texts: no, ...,
    # cells as shown: yes, ..., every sheet to its own file.
    options = "44,34,76,1,,0,false,true,true,false,false,-1"
    run = progress.run([ARGS.soffice, "-env:UserInstallation=file://" + profile, "--headless",
                          "--convert-to", "csv:Text - txt - csv (StarCalc):" + options,
                          "--outdir", folder, workbook],
                       capture_output=True, env=dict(os.environ, HOME=folder))
    assert run.returncode == 0, run.stderr.decode()
    stem = os.path.splitext(os.path.basename(workbook))[0]
    sheets = {}
    for path in glob.glob(os.path.join(folder, stem + "-*.csv")):
        with open(path, newline="", encoding="utf-8") as table:
            sheets[os.path.basename(path)[len(stem) + 1:-4]] = list(csv.reader(table))
    return sheets


# A class for the figures: each pupil answers four of six questions, right with a chance that
# grows with the pupil's strength; everyone finishes. Some pupils have an earlier finished
# attempt, some a retake left half-way: only each pupil's latest finished one is in the
# figures, every attempt in «Попыток».
ANALYSIS_TEST = [(f"Вопрос {k}: сколько будет {k} + {k}?", [str(2 * k), str(2 * k + 1), str(k), "0"])
                 for k in range(1, 7)]


def write_analysis_class(folder):
    """The test's path, each pupil's latest finished attempt as (question, right) pairs, and
    how many attempts of every kind asked each question."""
    chance = random.Random(20261224)
    attempts = []
    every = [0] * len(ANALYSIS_TEST)

    def attempt(strength):
        asked = chance.sample(range(6), 4)
        scored, pairs = [], []
        for question in asked:
            text, answers = ANALYSIS_TEST[question]
            right = chance.random() < 0.15 + 0.8 * strength * (0.4 + question / 6)
            pairs.append((text, answers[0] if right else answers[1 + chance.randrange(3)]))
            scored.append((question, right))
        return scored, pairs

    texts = [text for text, _ in ANALYSIS_TEST]

    def write(name, pairs, summary=None):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(results(pairs, summary, asked=4))
        for text, _ in pairs:
            every[texts.index(text)] += 1

    for pupil in range(14):
        name = f"Ученик {pupil + 1:02}"
        scored, pairs = attempt(pupil / 13)
        count = sum(right for _, right in scored)
        if pupil % 3 == 1:  # the one that counts, then a retake left half-way
            write(name + ".~1~", pairs, (count, 3))
            write(name, attempt(1.0)[1][:2])
        else:
            if pupil % 3 == 2:  # an earlier finished attempt, all its answers wrong
                earlier = chance.sample(range(6), 4)
                write(name + ".~1~", [(ANALYSIS_TEST[q][0], ANALYSIS_TEST[q][1][1]) for q in earlier], (0, 2))
            write(name, pairs, (count, 3))
        attempts.append(scored)
    # An unfinished file: only among the attempts.
    write("Ушедший", [(ANALYSIS_TEST[0][0], ANALYSIS_TEST[0][1][1])])
    path = os.path.join(folder, "analysis-test.txt")
    lines = ["6", "4"]
    for text, answers in ANALYSIS_TEST:
        lines += [text] + answers
    with open(path, "wb") as out:
        out.write(cp1251_lines(lines))
    return path, attempts, every


def shown(value, places):
    """`value` rounded as the journal shows it, halves away from zero: to whole per cent (0)
    or to hundredths (2)."""
    scaled = value * 10**places
    return math.copysign(math.floor(abs(scaled) + 0.5), scaled)


def expected_reasons(asked, right, discrimination):
    """Why a question is flagged, by the rules the page states."""
    if asked < 5:
        return []
    reasons = []
    percent = shown(right / asked, 2)
    if right == asked:
        reasons.append("все ответили верно")
    elif right == 0:
        reasons.append("никто не ответил верно")
    elif percent < 20:
        reasons.append("верно ответили меньше 20\xa0%")
    elif percent > 90:
        reasons.append("верно ответили больше 90\xa0%")
    if discrimination is not None:
        hundredths = shown(discrimination, 2)
        if hundredths < 0:
            reasons.append("различение отрицательное: сильные ученики ошибаются чаще слабых")
        elif hundredths < 20:
            reasons.append("различение слабое: вопрос почти не отличает сильных учеников от слабых")
    return reasons


def expected_discrimination(attempts, question):
    """Pearson's r of the question's 0/1 score and the share right on the others."""
    scores, rest = [], []
    for scored in attempts:
        mine = [right for asked, right in scored if asked == question]
        if len(scored) < 2 or not mine:
            continue
        total = sum(right for _, right in scored)
        scores.append(int(mine[0]))
        rest.append((total - mine[0]) / (len(scored) - 1))
    if len(scores) < 5 or len(set(scores)) < 2 or len(set(rest)) < 2:
        return None
    return statistics.correlation(scores, rest)


class Workbook(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.tmp.name, "класс")
        os.mkdir(cls.folder)
        cls.test, cls.expected = write_fixtures(cls.folder)
        with open(os.path.join(cls.folder, FORMULA_NAME), "wb") as out:
            out.write(results([(TEST[0][0], FORMULA_ANSWER)], (0, 1)))
        run_journal(cls.folder, cls.test, os.path.join(cls.tmp.name, "журнал"))
        cls.book = openpyxl.load_workbook(os.path.join(cls.tmp.name, "журнал.xlsx"))
        with open(os.path.join(cls.tmp.name, "журнал.html"), encoding="utf-8") as page:
            cls.page = page.read()

        cls.analysis = os.path.join(cls.tmp.name, "analysis")
        os.mkdir(cls.analysis)
        test, cls.attempts, cls.every = write_analysis_class(cls.analysis)
        run_journal(cls.analysis, test, os.path.join(cls.tmp.name, "analysis"))
        cls.analysis_book = openpyxl.load_workbook(os.path.join(cls.tmp.name, "analysis.xlsx"))
        with open(os.path.join(cls.tmp.name, "analysis.html"), encoding="utf-8") as page:
            cls.analysis_page = page.read()

        converted = os.path.join(cls.tmp.name, "converted")
        os.mkdir(converted)
        cls.shown = convert_with_libreoffice(os.path.join(cls.tmp.name, "журнал.xlsx"), converted)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def rows(self, sheet, book=None):
        return list((book or self.book)[sheet].iter_rows(min_row=2))

    def test_sheets_headers_frozen_and_no_formula_anywhere(self):
        self.assertEqual(self.book.sheetnames, ["Ученики", "Вопросы", "Ответы"])
        self.assertEqual([cell.value for cell in self.book["Ученики"][1]],
                         HEADER + ["Правильных по тесту", "Оценка по шкале"])
        for sheet in self.book:
            self.assertEqual(sheet.freeze_panes, "A2", sheet.title)
            for row in sheet.iter_rows():
                for cell in row:
                    self.assertNotEqual(cell.data_type, "f", f"{sheet.title}!{cell.coordinate}")
        names = [row[0] for row in self.rows("Ученики")]
        formula = next(cell for cell in names if cell.value == FORMULA_NAME)
        self.assertEqual(formula.data_type, "s")
        answer = next(row[2] for row in self.rows("Ответы") if row[0].value == FORMULA_NAME)
        self.assertEqual((answer.value, answer.data_type), (FORMULA_ANSWER, "s"))
        # LibreOffice shows them as the texts they are, not as results.
        self.assertIn(FORMULA_NAME, [row[0] for row in self.shown["Ученики"]])
        self.assertIn(FORMULA_ANSWER, [row[2] for row in self.shown["Ответы"]])

    def test_each_sheet_prints_landscape_one_page_wide_with_its_header_and_page_numbers(self):
        for book in (self.book, self.analysis_book):
            for sheet in book:
                with self.subTest(sheet=sheet.title):
                    setup = sheet.page_setup
                    self.assertEqual(setup.orientation, "landscape")
                    self.assertEqual(str(setup.paperSize), "9")  # A4
                    self.assertTrue(sheet.sheet_properties.pageSetUpPr.fitToPage)
                    # One page wide (1 where it is left out, as the format has it), as many tall
                    # as it takes.
                    self.assertEqual((int(setup.fitToWidth or 1), int(setup.fitToHeight)), (1, 0))
                    self.assertEqual(sheet.print_title_rows, "$1:$1")
                    self.assertEqual(sheet.oddFooter.left.text, "&A")
                    self.assertIn("&P", sheet.oddFooter.center.text)

    def test_pupils_numbers_dates_and_times_are_typed_cells(self):
        rows = [row for row in self.rows("Ученики") if row[0].value != FORMULA_NAME]
        self.assertEqual(len(rows), len(self.expected))
        for cells, want in zip(rows, self.expected):
            name = want[0]
            self.assertEqual(cells[0].value, name)
            for column in (1, 2, 3, 6):
                # An unfinished run's right answers so far are a number too.
                text = want[column].split(" ")[0]
                self.assertEqual(cells[column].value, int(text) if text else None, f"{name}, {HEADER[column]}")
                if text:
                    self.assertEqual(cells[column].data_type, "n")
            self.assertEqual(cells[4].value, want[4])
            changed = cells[5]
            self.assertIsInstance(changed.value, datetime.datetime)
            self.assertEqual(changed.value.strftime("%Y-%m-%d %H:%M"), want[5])
            self.assertEqual(changed.number_format, "dd.mm.yyyy hh:mm")
            taken = cells[7]
            if want[7]:
                # A duration, shown in words as the page has it.
                self.assertIn('[m]" мин "ss" с"', taken.number_format)
                words = want[7].split(" ")
                units = {"ч": 3600, "мин": 60, "с": 1}
                seconds = sum(int(number) * units[unit] for number, unit in zip(words[::2], words[1::2]))
                value = taken.value
                got = value.total_seconds() if isinstance(value, datetime.timedelta) else value * 86400
                if "ч" in words:  # shown to the minute
                    self.assertEqual(int(got + 1e-6) // 60 * 60, seconds, name)
                else:
                    self.assertAlmostEqual(got, seconds, places=3)
            else:
                self.assertIsNone(taken.value)
            self.assertEqual(cells[8].value, want[8])
            self.assertEqual((cells[9].value, cells[9].data_type), (want[9], "s"))
        # Where the summary was edited by hand, the summary's numbers stay numbers and what
        # the test gives stands beside them.
        edited = next(row for row in rows if row[0].value == "Борисов")
        self.assertEqual((edited[2].value, edited[3].value), (2, 5))
        self.assertEqual((edited[10].value, edited[11].value), (0, 1))
        self.assertEqual([cell.fill.fgColor.rgb[-6:] for cell in edited[10:12]], ["FDE9C9"] * 2)
        # An honest row's figures by the test and the scale agree with its summary's; an
        # unfinished one has right answers so far and no grade; another test's, none.
        by_name = {(row[0].value, row[6].value): row for row in rows}
        self.assertEqual([cell.value for cell in by_name[("Иванов Иван", 3)][2:4]], [2, 5])
        self.assertEqual([cell.value for cell in by_name[("Иванов Иван", 3)][10:12]], [2, 5])
        self.assertEqual([cell.value for cell in by_name[("Иванов Иван", 1)][10:12]], [1, None])
        self.assertEqual([cell.value for cell in by_name[("Григорьев", 1)][10:12]], [None, 3])

    def test_columns_are_as_wide_as_their_texts(self):
        for sheet in self.book:
            # The answers' columns as wide as their answers, up to 30: their questions wrap.
            answers = sheet.title == "Ответы"
            widest = 30 if answers else 60
            longest = {}
            for row in sheet.iter_rows():
                for cell in row:
                    if isinstance(cell.value, str) and not (answers and cell.row == 1 and cell.column > 2):
                        longest[cell.column_letter] = max(longest.get(cell.column_letter, 0), len(cell.value))
            for letter, length in longest.items():
                width = sheet.column_dimensions[letter].width
                self.assertGreaterEqual(width, min(length, widest), f"{sheet.title} {letter}")
                self.assertLessEqual(width, widest + 3, f"{sheet.title} {letter}")

    def test_libreoffice_shows_what_the_csv_holds(self):
        with open(os.path.join(self.tmp.name, "журнал.csv"), newline="", encoding="utf-8-sig") as table:
            rows = list(csv.reader(table))
        shown = self.shown["Ученики"]
        self.assertEqual(shown[0][:10], HEADER)
        self.assertEqual(len(shown), len(rows))
        for csv_row, sheet_row in zip(rows[1:], shown[1:]):
            # The CSV keeps a name like a formula a text with an apostrophe; the workbook
            # needs none, its texts are text cells.
            name = csv_row[0][1:] if csv_row[0].startswith("'=") else csv_row[0]
            self.assertEqual(sheet_row[0], name)
            self.assertEqual([cell.split(" ")[0] for cell in csv_row[1:5]], sheet_row[1:5], name)
            date, minute = csv_row[5].split(" ")
            year, month, day = date.split("-")
            self.assertEqual(sheet_row[5], f"{day}.{month}.{year} {minute}", name)
            self.assertEqual(sheet_row[6], csv_row[6])
            # The same words for the time: the sheet's number format says it as the CSV does.
            self.assertEqual(sheet_row[7], csv_row[7], name)
            self.assertEqual(sheet_row[8:10], csv_row[8:10])
        questions = self.shown["Вопросы"]
        # Q1 in five pupils' latest finished attempts (the formula's pupil's among them),
        # right twice; in seven attempts in all.
        self.assertEqual(questions[0], ["№", "Вопрос", "Задан", "Верно", "Различение",
                                        "Чаще всего выбран неверный ответ", "Сколько раз", "Попыток", "Отметка"])
        self.assertEqual(questions[1][:4] + questions[1][7:], ["1", TEST[0][0], "5", "40%", "7", ""])
        answers = self.shown["Ответы"]
        self.assertEqual(answers[0], ["Ученик", "Попытка"] + [question for question, _ in TEST]
                         + ["Сколько будет 2 + 2?"])
        self.assertIn(["Сидорова", "1", "", "Онежское озеро", "", ""], answers)

    def test_answers_a_row_an_attempt_and_a_column_a_question(self):
        header, attempts = answer_cells(self.book["Ответы"])
        # The test's questions in its order, then the one met only in a file.
        other = "Сколько будет 2 + 2?"
        self.assertEqual(header, ["Ученик", "Попытка"] + [question for question, _ in TEST] + [other])
        column = {question: k for k, question in enumerate(header)}
        files = {(row[0], int(row[6])): data for data, _, row in FIXTURES.values() if row}
        files[(FORMULA_NAME, 1)] = results([(TEST[0][0], FORMULA_ANSWER)], (0, 1))
        right = {question: answers[0] for question, answers in TEST}
        pupils = [(row[0].value, row[6].value) for row in self.rows("Ученики")]
        self.assertEqual([(name, attempt) for name, attempt, _ in attempts], pupils)
        for name, attempt, answers in attempts:
            expected = {column[question]: (answer, None if question == other else
                                           RIGHT if answer == right[question] else WRONG)
                        for question, answer in answered_pairs(files[(name, attempt)])}
            self.assertEqual(answers, expected, f"{name}, попытка {attempt}")
        self.assertTrue(self.book["Ответы"]["C1"].alignment.wrap_text)

    def test_answers_without_the_test_by_the_questions_first_met(self):
        folder = os.path.join(self.tmp.name, "без теста")
        os.mkdir(folder)
        files = {
            "Бобров": results([("Второй", "б"), ("Первый", "")], (1, 3)),
            "Алов": results([("Первый", "а"), ("Третий", "в")], (1, 3)),
            # A question twice in one file: both answers in its cell.
            "Вяткин": results([("Третий", "x"), ("Четвёртый", "y"), ("Третий", "z")], (1, 3)),
            # An answer longer than a cell shows: cut, the page has it whole.
            "Гусев": results([("Первый", "д" * 1500)], (0, 2)),
        }
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
        output = os.path.join(self.tmp.name, "без теста")
        env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
        run = progress.run([ARGS.program, "--journal", folder, "--output", output], capture_output=True, env=env)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        book = openpyxl.load_workbook(output + ".xlsx")
        self.assertEqual(book.sheetnames, ["Ученики", "Ответы"])
        header, attempts = answer_cells(book["Ответы"])
        self.assertEqual(header, ["Ученик", "Попытка", "Первый", "Третий", "Второй", "Четвёртый"])
        self.assertEqual(attempts, [
            ("Алов", 1, {2: ("а", None), 3: ("в", None)}),
            ("Бобров", 1, {2: ("(без ответа)", None), 4: ("б", None)}),
            ("Вяткин", 1, {3: ("x; z", None), 5: ("y", None)}),
            ("Гусев", 1, {2: ("д" * 999 + "…", None)}),
        ])

    def test_questions_past_the_last_column_are_counted_not_lost(self):
        # 170 files of 100 questions each, every question of its own: more than a sheet's
        # 16 384 columns.
        folder = os.path.join(self.tmp.name, "много вопросов")
        os.mkdir(folder)
        for pupil in range(170):
            pairs = [(f"Вопрос {pupil}-{k}", "ответ") for k in range(100)]
            with open(os.path.join(folder, f"Ученик {pupil:03}"), "wb") as out:
                out.write(results(pairs, asked=100))
        output = os.path.join(self.tmp.name, "много вопросов")
        env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
        run = progress.run([ARGS.program, "--journal", folder, "--output", output], capture_output=True, env=env)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        sheet = openpyxl.load_workbook(output + ".xlsx", read_only=True)["Ответы"]
        header = next(sheet.iter_rows(max_row=1, values_only=True))
        # Ученик, Попытка, 16 381 questions, and the last column says how many are left out.
        self.assertEqual(len(header), 16384)
        self.assertEqual(header[2:4], ("Вопрос 0-0", "Вопрос 0-1"))
        self.assertEqual(header[-2], "Вопрос 163-80")
        self.assertEqual(header[-1], "Вопросов, не поместившихся в лист: 619 (их ответы — на странице журнала)")
        last = list(sheet.iter_rows(min_row=171, max_row=171, values_only=True))[0]
        self.assertEqual(last[:2], ("Ученик 169", 1))
        self.assertEqual({cell for cell in last[2:] if cell is not None}, set())

    def test_question_figures_agree_with_their_own_computation(self):
        rows = self.rows("Вопросы", self.analysis_book)
        self.assertEqual(len(rows), len(ANALYSIS_TEST))
        # The page's question table: number, question (with its flag), asked, right,
        # discrimination, wrong answers, attempts.
        table = self.analysis_page[self.analysis_page.index('<table class="questions">'):]
        table = table[:table.index("</table>")]
        page_rows = re.findall(
            r'<tr(?: class="check")?><td class="number">(\d+)</td><td>(.*?)</td>'
            r'<td class="number">(\d+)</td><td class="number">(.*?)</td><td class="number">(.*?)</td>'
            r'<td>.*?</td><td class="number">(\d+)</td>', table)
        self.assertEqual(len(page_rows), len(ANALYSIS_TEST))
        some = flagged = 0
        for question, cells in enumerate(rows):
            self.assertEqual(cells[1].value, ANALYSIS_TEST[question][0])
            asked = [right for scored in self.attempts for q, right in scored if q == question]
            self.assertEqual(cells[2].value, len(asked))
            self.assertEqual(int(page_rows[question][2]), len(asked))
            facility = sum(asked) / len(asked)
            self.assertAlmostEqual(cells[3].value, facility, places=9)
            self.assertEqual(cells[3].number_format, "0%")
            self.assertEqual(cells[7].value, self.every[question])
            self.assertEqual(int(page_rows[question][5]), self.every[question])
            want = expected_discrimination(self.attempts, question)
            if want is None:
                self.assertIsNone(cells[4].value)
            else:
                some += 1
                self.assertAlmostEqual(cells[4].value, want, places=9)
                figure = f"{abs(want):.2f}".replace(".", ",")
                self.assertEqual(page_rows[question][4], ("−" if want < 0 and figure != "0,00" else "") + figure)
            reasons = expected_reasons(len(asked), sum(asked), want)
            mark = "проверьте вопрос — " + "; ".join(reasons) if reasons else None
            self.assertEqual(cells[8].value, mark, cells[1].value)
            flag = re.search(r'<span class="flag">(.*?)</span> <span class="why">(.*?)</span>', page_rows[question][1])
            self.assertEqual(flag and html.unescape(flag.group(1) + " " + flag.group(2)), mark)
            flagged += 1 if reasons else 0
        self.assertGreater(some, 3)
        self.assertGreater(flagged, 0)
        self.assertLess(flagged, len(ANALYSIS_TEST))

    def test_every_column_of_every_sheet_and_table_is_explained_on_the_page(self):
        explained = set()
        for terms in re.findall(r'<dl class="figures columns note">(.*?)</dl>', self.page):
            for term in re.findall(r"<dt>(.*?)</dt>", terms):
                explained.update(html.unescape(term).split(", "))
        # «Ответы» has a column a question, its header the question's text.
        columns = {(sheet.title, "Столбец на каждый вопрос" if sheet.title == "Ответы" and cell.column > 2
                    else cell.value) for sheet in self.book for cell in sheet[1]}
        columns |= {("страница", html.unescape(re.sub(r"<.*?>", "", th)))
                    for th in re.findall(r"<th[^>]*>(.*?)</th>", self.page)}
        self.assertGreater(len(columns), 20)
        missing = sorted(f"{where}: {name}" for where, name in columns if name not in explained)
        self.assertEqual(missing, [])
        self.assertIn("Имена в файлах", explained)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--soffice", default="soffice")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
