"""The class journal's page in a real browser: headless Chromium loads the page that
znanimetr --journal wrote, over the DevTools protocol on a pipe, and reports what it saw."""

import argparse
import base64
import configparser
import fcntl
import json
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

import progress
from browser import Browser
from desktop import Desktop, wait_until, watch
from test_program import SUMMARY_COUNT, SUMMARY_GRADE, grade_for

ARGS = None

MODIFIED = 1767261600  # 2026-01-01 10:00 UTC

# Pupil, the question and answer numbers (answer 1 is right) of each question asked, and
# whether the run was finished.
CLASS = [
    ("Антонова Мария", [(1, 1), (3, 1), (5, 1)], True),
    ("Белов Кирилл", [(2, 1), (4, 2), (1, 1)], True),
    ("Волкова Анна", [(3, 2), (5, 1), (4, 1)], True),
    ("Григорьев Илья", [(1, 4), (2, 3), (3, 3)], True),
    ("Дмитриева Ольга", [(5, 1), (1, 1), (2, 1)], True),
    ("Егоров Павел", [(4, 3), (3, 1)], False),
    ("Жукова Софья", [(2, 1), (3, 1), (5, 2)], True),
    ("Зайцев Артём, 7 «Б»", [(1, 1), (4, 1), (5, 1)], True),
    ("Ильин Денис", [(2, 2), (1, 3), (3, 1)], True),
    ("Кузнецов Олег", [(1, 2), (2, 1), (4, 4)], True),
    ("Лебедева Вера", [(5, 1)], False),
]
# Summaries edited by hand: right answers and grade.
EDITED = {"Ильин Денис": (3, 5), "Кузнецов Олег": (1, 99)}
# Held by a running quiz while the journal is made.
IN_PROGRESS = "Лебедева Вера"


def lock_for_writing(path):
    """A write lock on the whole file, as a running quiz holds it; the descriptor."""
    fd = os.open(path, os.O_WRONLY)
    # struct flock: type, whence, start, len, pid.
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0))
    return fd


def expected_mean():
    # An edited summary disagrees with the test: its grade is left out.
    grades = []
    for name, answers, finished in CLASS:
        if finished and name not in EDITED:
            right = sum(1 for _, answer in answers if answer == 1)
            grades.append(grade_for(3, right))
    counted = [grade for grade in grades if 1 <= grade <= 5]
    return f"{sum(counted) / len(counted):.2f}".replace(".", ",")


def read_test(path):
    with open(path, "rb") as test:
        lines = test.read().decode("cp1251").split("\r\n")
    total = int(lines[0])
    return [(lines[2 + 5 * i], lines[3 + 5 * i:7 + 5 * i]) for i in range(total)]


def write_class(folder, test):
    for name, answers, finished in CLASS:
        lines = ["3"]
        for question, answer in answers:
            lines += [test[question - 1][0], test[question - 1][1][answer - 1]]
        if finished:
            right = sum(1 for _, answer in answers if answer == 1)
            right, grade = EDITED.get(name, (right, grade_for(3, right)))
            lines += [SUMMARY_COUNT, str(right), SUMMARY_GRADE, str(grade)]
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write("".join(line + "\r\n" for line in lines).encode("cp1251"))
        os.utime(path, (MODIFIED, MODIFIED))


class JournalPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.tmp.name, "7Б")
        os.mkdir(cls.folder)
        test_path = os.path.join(ARGS.examples, "geografiya.txt")
        write_class(cls.folder, read_test(test_path))
        with open(os.path.join(cls.folder, "список класса.txt"), "w", encoding="utf-8") as notes:
            notes.write("не файл результатов\n")
        env = dict(os.environ, TZ="UTC")
        held = lock_for_writing(os.path.join(cls.folder, IN_PROGRESS))
        try:
            run = progress.run([ARGS.program, "--journal", cls.folder, "--test", test_path],
                               capture_output=True, env=env, cwd=cls.tmp.name)
        finally:
            os.close(held)
        # 3: written, the class list passed over.
        assert run.returncode == 3, run.stderr.decode()
        cls.page_path = os.path.join(cls.tmp.name, "journal.html")
        cls.browser = Browser(ARGS.chromium, os.path.join(cls.tmp.name, "profile"))
        watch(cls.browser.process)
        browser = cls.browser
        for domain in ("Page", "Runtime", "Log", "Network"):
            browser.page(domain + ".enable")
        browser.page("Emulation.setDeviceMetricsOverride", width=1000, height=800,
                     deviceScaleFactor=1, mobile=False)
        browser.page("Page.navigate", url="file://" + cls.page_path)
        browser.wait_event("Page.loadEventFired")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.tmp.cleanup()

    def test_loads_without_errors_or_requests(self):
        problems = []
        for event in self.browser.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Log.entryAdded" and params["entry"]["level"] == "error":
                problems.append(params["entry"]["text"])
            elif method in ("Runtime.exceptionThrown", "Network.loadingFailed"):
                problems.append(json.dumps(params)[:300])
            elif method == "Network.requestWillBeSent":
                if not params["request"]["url"].startswith("file://"):
                    problems.append("request: " + params["request"]["url"])
        self.assertEqual(problems, [])
        self.assertEqual(self.browser.evaluate("document.title"), "Журнал класса")
        self.assertEqual(self.browser.evaluate("document.documentElement.lang"), "ru")
        self.assertEqual(self.browser.evaluate("document.scripts.length"), 0)

    def test_one_row_a_pupil_in_name_order(self):
        names = self.browser.evaluate(
            "[...document.querySelectorAll('table.pupils tbody tr:not(.disagreement) td:first-child')]"
            ".map(cell => cell.textContent)")
        self.assertEqual(names, [name for name, _, _ in CLASS])
        unfinished = self.browser.evaluate(
            "[...document.querySelectorAll('table.pupils tr.unfinished td:first-child')]"
            ".map(cell => cell.textContent)")
        self.assertEqual(unfinished, ["Егоров Павел", IN_PROGRESS])
        states = self.browser.evaluate(
            "[...document.querySelectorAll('table.pupils tbody td.state')].map(cell => cell.textContent)")
        self.assertEqual(states, ["прерван" if name == "Егоров Павел" else
                                  "идёт" if name == IN_PROGRESS else "завершён" for name, _, _ in CLASS])
        dates = self.browser.evaluate(
            "[...document.querySelectorAll('table.pupils tbody td.date')].map(cell => cell.textContent)")
        self.assertEqual(set(dates), {"01.01.2026 10:00"})
        edited = self.browser.evaluate(
            "[...document.querySelectorAll('table.pupils tr.edited td')].map(cell => cell.textContent)")
        # The note beside a number breaks from it only, never inside.
        self.assertEqual(edited[:4], ["Ильин Денис", "3", "3 (по\xa0тесту:\xa01)", "5 (по\xa0тесту:\xa01)"])
        # Each edited summary's disagreement on a line of its own under its row.
        marks = self.browser.evaluate(
            "[...document.querySelectorAll('table.pupils tr.disagreement td')].map(cell => cell.textContent)")
        self.assertEqual(len(marks), len(EDITED))
        self.assertEqual(marks[0], "не совпадает с тестом: оценка 5, а за 1 правильный ответ из 3 ставится 1")
        self.assertEqual(self.browser.evaluate(
            "document.querySelectorAll('table.questions tbody tr').length"), 5)
        # The chart: one bar a grade, drawn.
        heights = self.browser.evaluate(
            "[...document.querySelectorAll('svg rect.bar')].map(bar => bar.getBBox().height)")
        self.assertEqual(len(heights), 5)
        self.assertGreater(max(heights), 0)

    def test_mean_and_chart_over_the_same_grades(self):
        # A grade of 99 (edited by hand) is in neither, and it is named.
        self.assertEqual(self.browser.evaluate("document.querySelector('.mean b').textContent"),
                         expected_mean())
        bars = self.browser.evaluate(
            "[...document.querySelectorAll('svg text[font-size=\"13\"]')].map(t => +t.textContent)")
        self.assertEqual(sum(bars), sum(1 for name, _, finished in CLASS if finished and name not in EDITED))
        self.assertIn("Кузнецов Олег (оценка 99)",
                      self.browser.evaluate("document.querySelector('.odd-grades').textContent"))

    def test_each_pupils_answers_are_reached_from_the_row(self):
        test = read_test(os.path.join(ARGS.examples, "geografiya.txt"))
        for row, (name, answers, _) in enumerate(CLASS, 1):
            target = self.browser.evaluate(
                f"document.querySelectorAll('table.pupils tbody tr:not(.disagreement)')[{row - 1}]"
                ".querySelector('a').hash")
            cells = self.browser.evaluate(
                f"[...document.querySelectorAll('{target} table.answers tbody tr')]"
                ".map(tr => [...tr.cells].map(td => td.textContent))")
            self.assertTrue(self.browser.evaluate(f"document.querySelector('{target} h3').textContent")
                            .startswith(name + ", попытка 1"))
            self.assertEqual(cells, [[str(k), test[q - 1][0], test[q - 1][1][a - 1], test[q - 1][1][0],
                                      "да" if a == 1 else "нет"]
                                     for k, (q, a) in enumerate(answers, 1)])

    def test_questions_with_ties_and_figures(self):
        rows = self.browser.evaluate(
            "[...document.querySelectorAll('table.questions tbody tr')]"
            ".map(tr => [...tr.cells].map(td => td.textContent))")
        self.assertEqual(len(rows), 5)
        # The wrong answers chosen most often in the finished attempts (each pupil has one),
        # all of an equal count, in the test's order (question 4: answers 2 and 4 once each).
        test = read_test(os.path.join(ARGS.examples, "geografiya.txt"))
        for number, (question, answers) in enumerate(test, 1):
            wrong = [0, 0, 0, 0]
            for _, asked, finished in CLASS:
                for q, a in asked if finished else []:
                    if q == number and a != 1:
                        wrong[a - 1] += 1
            most = max(wrong)
            listed = "; ".join(f"«{answers[a]}»" for a in range(1, 4) if wrong[a] == most)
            expected = "—" if most == 0 else listed + (" (каждый:\xa0" if wrong.count(most) > 1 else " (") + f"{most})"
            self.assertEqual(rows[number - 1][5], expected)
        self.assertEqual(rows[3][5].count("«"), 2)
        # Every attempt that asked it, the unfinished ones too.
        for number in range(1, 6):
            self.assertEqual(rows[number - 1][6], str(sum(1 for _, asked, _ in CLASS
                                                          for q, _ in asked if q == number)))
        explained = self.browser.evaluate(
            "[...document.querySelectorAll('dl.columns')].map(dl => dl.textContent).join()")
        for term in ("Верно", "Различение", "Попыток", "Задан"):
            self.assertIn(term, explained)
        self.assertIn("Проверьте вопрос", self.browser.evaluate(
            "document.querySelector('.check-explained').textContent"))

    def test_headers_never_break_inside_a_word_at_a4(self):
        self.browser.page("Emulation.setEmulatedMedia", media="print")
        self.browser.page("Emulation.setDeviceMetricsOverride", width=703, height=1000,
                          deviceScaleFactor=1, mobile=False)
        try:
            broken = self.browser.evaluate("""(() => {
                const broken = [];
                for (const th of document.querySelectorAll('th')) {
                    const walker = document.createTreeWalker(th, NodeFilter.SHOW_TEXT);
                    for (let node; (node = walker.nextNode());) {
                        for (const word of node.data.matchAll(/\\S+/g)) {
                            const range = document.createRange();
                            range.setStart(node, word.index);
                            range.setEnd(node, word.index + word[0].length);
                            const lines = new Set([...range.getClientRects()].map(r => Math.round(r.top)));
                            if (lines.size > 1) broken.push(word[0]);
                        }
                    }
                }
                return broken;
            })()""")
            self.assertEqual(broken, [])
        finally:
            self.browser.page("Emulation.setEmulatedMedia", media="")
            self.browser.page("Emulation.setDeviceMetricsOverride", width=1000, height=800,
                              deviceScaleFactor=1, mobile=False)

    def test_fits_an_a4_page_and_prints(self):
        self.browser.page("Emulation.setEmulatedMedia", media="print")
        # A4 less the page's margins, 186 mm, in CSS pixels.
        self.browser.page("Emulation.setDeviceMetricsOverride", width=703, height=1000,
                          deviceScaleFactor=1, mobile=False)
        try:
            overflow = self.browser.evaluate(
                "document.documentElement.scrollWidth - document.documentElement.clientWidth")
            self.assertLessEqual(overflow, 0)
            pdf = base64.b64decode(self.browser.page(
                "Page.printToPDF", paperWidth=8.27, paperHeight=11.69, printBackground=True,
                preferCSSPageSize=True)["data"])
            self.assertTrue(pdf.startswith(b"%PDF"))
            pages = (pdf.count(b"/Type /Page\n") + pdf.count(b"/Type /Page\r")
                     + pdf.count(b"/Type /Page>") + pdf.count(b"/Type /Page "))
            # The overview and the pupils' table on the first page (A4 less its margins,
            # 267 mm), the pupils' answers after them.
            self.assertLess(self.browser.evaluate(
                "document.querySelector('table.pupils').getBoundingClientRect().bottom"), 1009)
            self.assertGreaterEqual(pages, 2)
        finally:
            self.browser.page("Emulation.setEmulatedMedia", media="")
            self.browser.page("Emulation.setDeviceMetricsOverride", width=1000, height=800,
                              deviceScaleFactor=1, mobile=False)

    def test_screenshot(self):
        height = self.browser.evaluate("document.documentElement.scrollHeight")
        self.browser.page("Emulation.setDeviceMetricsOverride", width=1000, height=height,
                          deviceScaleFactor=1, mobile=False)
        shot = base64.b64decode(self.browser.page("Page.captureScreenshot", format="png")["data"])
        self.assertTrue(shot.startswith(b"\x89PNG"))
        with open(os.path.join(ARGS.shots, "journal.png"), "wb") as out:
            out.write(shot)


class MenuAction(unittest.TestCase):
    """«Журнал класса…» of the menu entry in a real X desktop: the two choosers, then the
    page handed to the desktop's opener (a stand-in xdg-open that notes what it was given)."""

    def test_folder_then_test_then_the_page_opens(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        home, tools = os.path.join(tmp.name, "home"), os.path.join(tmp.name, "bin")
        folder = os.path.join(home, "results")
        os.makedirs(folder)
        os.mkdir(tools)
        test_path = os.path.join(ARGS.examples, "geografiya.txt")
        write_class(folder, read_test(test_path))
        opened = os.path.join(tmp.name, "opened")
        with open(os.path.join(tools, "xdg-open"), "w") as opener:
            opener.write(f'#!/bin/sh\necho "$@" >> {shlex.quote(opened)}\n')
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)

        entry = configparser.ConfigParser(interpolation=None)
        entry.read(ARGS.desktop_file, encoding="utf-8")
        self.assertIn("journal", entry["Desktop Entry"]["Actions"].split(";"))
        action = entry["Desktop Action journal"]
        self.assertEqual(action["Name"], "Журнал класса…")
        command = shlex.split(action["Exec"])
        self.assertEqual(command[0], "znanimetr")

        desktop = Desktop()
        self.addCleanup(desktop.close)
        env = dict(desktop.env, HOME=home, PATH=tools + os.pathsep + os.environ["PATH"])
        # Started from the menu, the program runs in the home folder: the journal goes there.
        program = watch(subprocess.Popen([ARGS.program] + command[1:], env=env, cwd=home,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.addCleanup(program.kill)

        # The folder, the test, then where to save: the name offered, in the home folder, taken.
        for stage, title, answer in (
                ("folder", "Журнал класса: папка с файлами результатов", folder),
                ("test", "Файл теста для таблицы вопросов", test_path),
                ("save", "Журнал класса: куда сохранить", None)):
            window = wait_until(lambda: desktop.visible_windows(title, program.pid), title)[0]
            desktop.wait_drawn(window)
            desktop.screenshot(os.path.join(ARGS.shots, "journal-" + stage + ".png"))
            desktop.xdotool("windowactivate", "--sync", window)
            if answer:
                desktop.xdotool("type", "--delay", "10", answer)
            desktop.xdotool("key", "Return")
        self.assertEqual(progress.wait(program), 0)
        page_path = os.path.join(home, "Журнал results.html")
        # The opener runs apart from the program, which may have ended before it wrote.
        def noted():
            if not os.path.exists(opened):
                return ""
            with open(opened) as file:
                return file.read().strip()
        self.assertEqual(urllib.parse.unquote(wait_until(noted, "the page to be opened")), "file://" + page_path)
        with open(page_path, encoding="utf-8") as page:
            self.assertIn("Тест: geografiya.txt", page.read())
        for extension in (".csv", ".xlsx"):
            self.assertTrue(os.path.isfile(os.path.join(home, "Журнал results" + extension)))
        self.assertFalse(os.path.exists(os.path.join(folder, "journal.html")))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--desktop-file", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.shots, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest)
