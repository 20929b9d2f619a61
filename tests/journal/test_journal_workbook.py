"""The built program's journal.xlsx read back two ways: by openpyxl for the cells' types and
formats, and by LibreOffice (headless, one conversion of every sheet to CSV) for what a
teacher sees; the question figures checked against a computation of their own here."""

import argparse
import csv
import datetime
import glob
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

from test_journal_table import COUNT, FIXTURES, GRADE, HEADER, TEST, cp1251_lines, results, write_fixtures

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
    assert run.returncode == 0, run.stderr.decode()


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
# grows with the pupil's strength; everyone finishes.
ANALYSIS_TEST = [(f"Вопрос {k}: сколько будет {k} + {k}?", [str(2 * k), str(2 * k + 1), str(k), "0"])
                 for k in range(1, 7)]


def write_analysis_class(folder):
    chance = random.Random(20261224)
    attempts = []
    for pupil in range(14):
        strength = pupil / 13
        asked = chance.sample(range(6), 4)
        scored = []
        pairs = []
        for question in asked:
            text, answers = ANALYSIS_TEST[question]
            right = chance.random() < 0.15 + 0.8 * strength * (0.4 + question / 6)
            pairs.append((text, answers[0] if right else answers[1 + chance.randrange(3)]))
            scored.append((question, right))
        count = sum(right for _, right in scored)
        with open(os.path.join(folder, f"Ученик {pupil + 1:02}"), "wb") as out:
            out.write(results(pairs, (count, 3)))
        attempts.append(scored)
    # An unfinished file: never in the figures.
    with open(os.path.join(folder, "Ушедший"), "wb") as out:
        out.write(results([(ANALYSIS_TEST[0][0], ANALYSIS_TEST[0][1][1])], asked=4))
    path = os.path.join(folder, "analysis-test.txt")
    lines = ["6", "4"]
    for text, answers in ANALYSIS_TEST:
        lines += [text] + answers
    with open(path, "wb") as out:
        out.write(cp1251_lines(lines))
    return path, attempts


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

        cls.analysis = os.path.join(cls.tmp.name, "analysis")
        os.mkdir(cls.analysis)
        test, cls.attempts = write_analysis_class(cls.analysis)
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
        self.assertEqual([cell.value for cell in self.book["Ученики"][1]][:10], HEADER)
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
                self.assertEqual(taken.number_format, "[h]:mm:ss")
                parts = [int(part) for part in want[7].split(":")]
                seconds = sum(part * 60**power for power, part in enumerate(reversed(parts)))
                value = taken.value
                got = value.total_seconds() if isinstance(value, datetime.timedelta) else value * 86400
                self.assertAlmostEqual(got, seconds, places=3)
            else:
                self.assertIsNone(taken.value)
            self.assertEqual(cells[8].value, want[8])
            self.assertEqual((cells[9].value, cells[9].data_type), (want[9], "s"))
        # Where the summary was edited by hand, the summary's numbers stay numbers and what
        # the test gives stands beside them.
        edited = next(row for row in rows if row[0].value == "Борисов")
        self.assertEqual((edited[2].value, edited[3].value), (2, 5))
        self.assertEqual(edited[10].value, "правильных: 0; оценка: 1")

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
            taken = csv_row[7].split(":")
            if len(taken) == 2:  # m:ss in the CSV, h:mm:ss in the sheet's format
                taken = ["0", taken[0].zfill(2), taken[1]]
            self.assertEqual(sheet_row[7], ":".join(taken), name)
            self.assertEqual(sheet_row[8:10], csv_row[8:10])
        questions = self.shown["Вопросы"]
        # Q1 asked six times (four pupils, Иванов thrice) and of the formula's pupil: right twice.
        self.assertEqual(questions[1][:4], ["1", TEST[0][0], "7", "29%"])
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
        # The page's question table: number, question, asked, right, discrimination.
        table = self.analysis_page[self.analysis_page.index('<table class="questions">'):]
        table = table[:table.index("</table>")]
        page_figures = [cells[4] for cells in re.findall(
            r'<tr(?: class="check")?><td class="number">(\d+)</td><td>(.*?)</td>'
            r'<td class="number">(\d+)</td><td class="number">(.*?)</td><td class="number">(.*?)</td>', table)]
        self.assertEqual(len(page_figures), len(ANALYSIS_TEST))
        some = 0
        for question, cells in enumerate(rows):
            self.assertEqual(cells[1].value, ANALYSIS_TEST[question][0])
            asked = [right for scored in self.attempts for q, right in scored if q == question]
            # The unfinished file asked question 1 and got it wrong.
            unfinished = 1 if question == 0 else 0
            self.assertEqual(cells[2].value, len(asked) + unfinished)
            facility = sum(asked) / (len(asked) + unfinished)
            self.assertAlmostEqual(cells[3].value, facility, places=9)
            self.assertEqual(cells[3].number_format, "0%")
            want = expected_discrimination(self.attempts, question)
            if want is None:
                self.assertIsNone(cells[4].value)
            else:
                some += 1
                self.assertAlmostEqual(cells[4].value, want, places=9)
                shown = f"{abs(want):.2f}".replace(".", ",")
                self.assertEqual(page_figures[question], ("−" if want < 0 and shown != "0,00" else "") + shown)
            flagged = facility < 0.2 or facility > 0.9 or (want is not None and want < 0.2)
            self.assertEqual(cells[7].value, "проверьте вопрос" if flagged else None, cells[1].value)
        self.assertGreater(some, 3)
        self.assertIn("проверьте вопрос", self.analysis_page)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--soffice", default="soffice")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
