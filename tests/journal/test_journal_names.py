"""Names no pupil should be able to disguise, through the built program's three outputs: the
CSV read with Python's csv module, the workbook read back by openpyxl, the page read in
headless Chromium. Every control character and every direction control is written out
(\\x1B, \\u202E), and on the page each name stands in an isolate of its own."""

import argparse
import csv
import json
import os
import sys
import tempfile
import unittest

import openpyxl

import progress
from browser import Browser

from test_journal_table import TEST, cp1251_lines, results

ARGS = None

# The names of the results files (each a pupil of its own), and texts of a results file.
NAMES = [
    "esc\x1b[31mred",
    "bell\x07 and del\x7f",
    "tab\there",
    "two\r\nlines",
    "cr\ronly",
    "next\x85line",
    "csi\x9b2J",
    "evil\u202ecod.exe",
    "\u202aembedded\u202c",
    "\u202bembedded\u202c",
    "\u202doverride\u202c",
    "\u2066isolate\u2069",
    "\u2067isolate\u2069",
    "\u2068isolate\u2069",
    "mark\u200eleft",
    "mark\u200fright",
    "arabic\u061cmark",
    "line\u2028separator",
    # Right-to-left letters are kept; the isolate keeps them from turning their neighbours.
    "שלום 5",
    "Иванов Иван",
]
# A question and an answer with controls (Windows-1251 holds C0 and DEL only).
QUESTION = "Вопрос\x1b[2J\tс табуляцией"
ANSWER = "Ответ\x07\x7f"

# Characters that are never to reach an output as they are.
DIRECTION = {0x061C, 0x200E, 0x200F, 0x2028, 0x2029} | set(range(0x202A, 0x202F)) | set(range(0x2066, 0x206A))


def raw(character):
    code = ord(character)
    return code < 0x20 or 0x7F <= code <= 0x9F or code in DIRECTION


def shown(text):
    """The text as the journal writes it out: this test's own rule."""
    out = ""
    for character in text:
        code = ord(character)
        if code < 0x20 or 0x7F <= code <= 0x9F:
            out += f"\\x{code:02X}"
        elif code in DIRECTION:
            out += f"\\u{code:04X}"
        else:
            out += character
    return out


def raw_in(text):
    return [hex(ord(c)) for c in text if raw(c)]


class HostileNames(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        folder = os.path.join(cls.tmp.name, "класс")
        os.mkdir(folder)
        for name in NAMES:
            with open(os.path.join(folder, name), "wb") as out:
                out.write(results([(TEST[0][0], TEST[0][1][0]), (QUESTION, ANSWER)], (1, 3)))
        # A file that is not a results file, named to forge a line of the command's output.
        with open(os.path.join(folder, "notes\x1b[2K\rЗаписан файл"), "wb") as out:
            out.write(b"not results\n")
        test = os.path.join(cls.tmp.name, "test.txt")
        lines = [str(len(TEST)), "2"]
        for question, answers in TEST:
            lines += [question] + answers
        with open(test, "wb") as out:
            out.write(cp1251_lines(lines))
        cls.base = os.path.join(cls.tmp.name, "журнал")
        run = progress.run([ARGS.program, "--journal", folder, "--test", test, "--output", cls.base],
                           capture_output=True, env=dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8"))
        # 3: the journal is made, a file (the notes) skipped.
        assert run.returncode == 3, run.stderr.decode()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_csv_fields_are_written_out_one_line_a_pupil(self):
        with open(self.base + ".csv", "rb") as raw_csv:
            data = raw_csv.read().decode("utf-8-sig")
        lines = data.split("\r\n")
        self.assertEqual(lines[-1], "")
        # One line a pupil and the header: no CR, LF or tab inside a field.
        self.assertEqual(len(lines) - 1, len(NAMES) + 1)
        for line in lines:
            self.assertEqual(raw_in(line), [], line)
        with open(self.base + ".csv", newline="", encoding="utf-8-sig") as table:
            rows = list(csv.reader(table, strict=True))
        self.assertEqual(sorted(row[0] for row in rows[1:]), sorted(shown(name) for name in NAMES))

    def test_workbook_cells_are_written_out(self):
        book = openpyxl.load_workbook(self.base + ".xlsx")
        for sheet in book:
            for row in sheet.iter_rows():
                for cell in row:
                    if isinstance(cell.value, str):
                        self.assertEqual(raw_in(cell.value), [], f"{sheet.title}!{cell.coordinate}")
        names = [row[0].value for row in book["Ученики"].iter_rows(min_row=2)]
        self.assertEqual(sorted(names), sorted(shown(name) for name in NAMES))
        cells = [cell.value for row in book["Ответы"].iter_rows() for cell in row]
        self.assertIn(shown(QUESTION), cells)
        self.assertIn(shown(ANSWER), cells)

    def test_page_isolates_every_name_and_shows_nothing_raw(self):
        browser = Browser(ARGS.chromium, os.path.join(self.tmp.name, "profile"))
        self.addCleanup(browser.close)
        browser.page("Page.enable")
        browser.page("Page.navigate", url="file://" + self.base + ".html")
        browser.wait_event("Page.loadEventFired")
        # Every text of the page but the line ends between its elements.
        texts = browser.evaluate("""(() => {
            const texts = [document.title];
            const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
            for (let node; (node = walker.nextNode());)
                if (node.data.trim() !== '') texts.push(node.data);
            return texts;
        })()""")
        self.assertEqual([text for text in texts if raw_in(text)], [])
        # Where the page shows a name, the name is the whole of an isolate; no name stands
        # outside one.
        places = browser.evaluate("""(names => names.map(name => {
            const found = {isolated: 0, loose: []};
            const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
            for (let node; (node = walker.nextNode());) {
                if (!node.data.includes(name)) continue;
                const bdi = node.parentElement.closest('bdi');
                if (bdi && bdi.textContent === name) found.isolated++;
                else found.loose.push(node.parentElement.outerHTML.slice(0, 200));
            }
            return found;
        }))(%s)""" % json.dumps([shown(name) for name in NAMES]))
        for name, found in zip(NAMES, places):
            with self.subTest(name=shown(name)):
                self.assertEqual(found["loose"], [])
                # The pupils' table and the pupil's answers at the least.
                self.assertGreaterEqual(found["isolated"], 2)
        isolates = browser.evaluate(
            "[...document.querySelectorAll('table.pupils tbody td:first-child a > bdi')]"
            ".map(bdi => bdi.textContent)")
        self.assertEqual(sorted(isolates), sorted(shown(name) for name in NAMES))
        self.assertEqual(browser.evaluate("getComputedStyle(document.querySelector('bdi')).unicodeBidi"),
                         "isolate")
        self.assertIn(shown(QUESTION), browser.evaluate("document.body.textContent"))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--chromium", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
