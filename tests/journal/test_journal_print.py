"""The workbook of a class of 30 as LibreOffice prints it: converted headless to PDF, each
page's size read by pdfinfo and its text by pdftotext. Each sheet is on A4 landscape, one
page wide: «Ученики» of 30 pupils on one page, every column on it.

Ends with 77 (skipped) only where LibreOffice cannot convert anything at all here."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

import progress

from test_journal_table import HEADER, TEST, cp1251_lines, results

ARGS = None

# Long names, as a class list has them, with a retake's worth of width in each column.
PUPILS = [f"Константинопольская-Верховцева Александра {k:02}" for k in range(1, 31)]


def soffice_to_pdf(source, folder):
    """`source` converted to PDF in `folder`; the PDF's path, or None if LibreOffice failed."""
    profile = os.path.join(folder, "profile")
    run = progress.run([ARGS.soffice, "-env:UserInstallation=file://" + profile, "--headless",
                        "--convert-to", "pdf", "--outdir", folder, source],
                       capture_output=True, env=dict(os.environ, HOME=folder))
    pdf = os.path.join(folder, os.path.splitext(os.path.basename(source))[0] + ".pdf")
    return pdf if run.returncode == 0 and os.path.isfile(pdf) else None


def libreoffice_runs_here():
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "probe.csv")
        with open(table, "w") as out:
            out.write("a,b\n1,2\n")
        return soffice_to_pdf(table, folder) is not None


class PrintedWorkbook(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        folder = os.path.join(cls.tmp.name, "класс")
        os.mkdir(folder)
        for k, name in enumerate(PUPILS):
            # Two of the three questions, right or wrong by turns.
            asked = [TEST[k % 3], TEST[(k + 1) % 3]]
            pairs = [(question, answers[(k + n) % 2]) for n, (question, answers) in enumerate(asked)]
            right = sum(1 for (_, answers), (_, answer) in zip(asked, pairs) if answer == answers[0])
            with open(os.path.join(folder, name), "wb") as out:
                out.write(results(pairs, (right, [2, 3, 5][right])))
        test = os.path.join(cls.tmp.name, "test.txt")
        lines = [str(len(TEST)), "2"]
        for question, answers in TEST:
            lines += [question] + answers
        with open(test, "wb") as out:
            out.write(cp1251_lines(lines))
        base = os.path.join(cls.tmp.name, "журнал")
        run = progress.run([ARGS.program, "--journal", folder, "--test", test, "--output", base],
                           capture_output=True, env=dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8"))
        assert run.returncode == 0, run.stderr.decode()
        converted = os.path.join(cls.tmp.name, "pdf")
        os.mkdir(converted)
        cls.pdf = soffice_to_pdf(base + ".xlsx", converted)
        assert cls.pdf, "LibreOffice converts a table here, but not the workbook"
        info = subprocess.run([ARGS.pdfinfo, "-f", "1", "-l", "1000", cls.pdf], capture_output=True,
                              text=True, check=True).stdout
        cls.sizes = [(float(w), float(h)) for w, h in re.findall(r"^Page +\d+ size: +([\d.]+) x ([\d.]+)", info, re.M)]
        text = subprocess.run([ARGS.pdftotext, "-layout", cls.pdf, "-"], capture_output=True, text=True,
                              check=True).stdout
        cls.pages = text.split("\f")[:len(cls.sizes)]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def sheet_pages(self, sheet):
        """The pages whose foot names `sheet`."""
        return [page for page in self.pages
                if re.search(r"^\s*" + sheet + r"\s+Страница \d+ из \d+\s*$", page, re.M)]

    def test_every_page_is_a4_landscape(self):
        self.assertGreater(len(self.sizes), 0)
        for number, (width, height) in enumerate(self.sizes, 1):
            self.assertAlmostEqual(width, 841.9, delta=1, msg=f"page {number}")
            self.assertAlmostEqual(height, 595.3, delta=1, msg=f"page {number}")

    def test_each_sheet_of_a_class_of_30_is_one_page(self):
        sheets = ["Ученики", "Вопросы", "Ответы"]
        self.assertEqual(len(self.pages), len(sheets))
        self.assertEqual([len(self.sheet_pages(sheet)) for sheet in sheets], [1, 1, 1], self.pages)

    def test_pupils_page_holds_every_column_and_every_pupil(self):
        page = self.sheet_pages("Ученики")[0]
        header = next(line for line in page.splitlines() if "Ученик" in line)
        # The first column's header and the last's on one line: the page is the sheet's width.
        self.assertIn(HEADER[-1], header)
        for name in PUPILS:
            self.assertIn(name, page)

    def test_answers_headers_wrap_above_the_first_row(self):
        number = self.pages.index(self.sheet_pages("Ответы")[0]) + 1
        boxes = subprocess.run([ARGS.pdftotext, "-bbox", "-f", str(number), "-l", str(number), self.pdf, "-"],
                               capture_output=True, text=True, check=True).stdout
        words = [(word, float(top), float(bottom)) for top, bottom, word in
                 re.findall(r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>', boxes)]
        header_words = {word for question, _ in TEST for word in question.split()}
        first_row = min(top for word, top, _ in words if word.startswith(PUPILS[0].split()[0]))
        header = [(word, bottom) for word, top, bottom in words if word in header_words and top < first_row]
        # Every word of every question, above the first pupil's row.
        self.assertEqual(sorted(word for word, _ in header), sorted(w for q, _ in TEST for w in q.split()))
        for word, bottom in header:
            self.assertLessEqual(bottom, first_row + 0.5, word)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--soffice", required=True)
    parser.add_argument("--pdfinfo", required=True)
    parser.add_argument("--pdftotext", required=True)
    ARGS, rest = parser.parse_known_args()
    if not libreoffice_runs_here():
        print("skipped: LibreOffice converts nothing to PDF here", file=sys.stderr)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + rest)
