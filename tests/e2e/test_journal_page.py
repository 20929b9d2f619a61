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
import subprocess
import sys
import tempfile
import unittest

from desktop import Desktop, wait_until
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
]
# A summary raised by hand: right answers and grade.
EDITED = {"Ильин Денис": (3, 5)}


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


class Browser:
    """Chromium without a window, spoken to over --remote-debugging-pipe (fds 3 and 4)."""

    def __init__(self, profile):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--remote-debugging-pipe", "--hide-scrollbars"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def pipes_as_3_and_4():
            # Through copies above both, in case an end already is 3 or 4; dup2 leaves the
            # new 3 and 4 inheritable, and every other descriptor of ours is not.
            ends = [fcntl.fcntl(end, fcntl.F_DUPFD_CLOEXEC, 10)
                    for end in (to_browser_read, from_browser_write)]
            os.dup2(ends[0], 3)
            os.dup2(ends[1], 4)

        self.process = subprocess.Popen([ARGS.chromium] + flags, close_fds=False,
                                        preexec_fn=pipes_as_3_and_4,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.buffer = b""
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.receive()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]
            self.events.append(reply)

    def page(self, method, **params):
        return self.call(method, self.session, **params)

    def wait_event(self, method):
        for index, event in enumerate(self.events):
            if event.get("method") == method:
                return self.events.pop(index)
        while True:
            event = self.receive()
            if event.get("method") == method:
                return event
            self.events.append(event)

    def evaluate(self, expression):
        return self.page("Runtime.evaluate", expression=expression, returnByValue=True)["result"]["value"]

    def close(self):
        try:
            self.call("Browser.close")
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)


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
        run = subprocess.run([ARGS.program, "--journal", cls.folder, "--test", test_path],
                             capture_output=True, env=env, cwd=cls.tmp.name, timeout=30)
        assert run.returncode == 0, run.stderr.decode()
        cls.page_path = os.path.join(cls.tmp.name, "journal.html")
        cls.browser = Browser(os.path.join(cls.tmp.name, "profile"))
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
            "[...document.querySelectorAll('table.pupils tbody tr td:first-child')]"
            ".map(cell => cell.textContent)")
        self.assertEqual(names, [name for name, _, _ in CLASS])
        unfinished = self.browser.evaluate(
            "[...document.querySelectorAll('table.pupils tr.unfinished td:first-child')]"
            ".map(cell => cell.textContent)")
        self.assertEqual(unfinished, ["Егоров Павел"])
        edited = self.browser.evaluate(
            "[...document.querySelectorAll('table.pupils tr.edited td')].map(cell => cell.textContent)")
        self.assertEqual(edited[:4], ["Ильин Денис", "3", "3 (по тесту: 1)", "5 (по тесту: 1)"])
        self.assertEqual(self.browser.evaluate(
            "document.querySelectorAll('table.questions tbody tr').length"), 5)
        # The chart: one bar a grade, drawn.
        heights = self.browser.evaluate(
            "[...document.querySelectorAll('svg rect.bar')].map(bar => bar.getBBox().height)")
        self.assertEqual(len(heights), 5)
        self.assertGreater(max(heights), 0)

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
            self.assertEqual(pdf.count(b"/Type /Page\n") + pdf.count(b"/Type /Page\r")
                             + pdf.count(b"/Type /Page>") + pdf.count(b"/Type /Page "), 1)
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
        program = subprocess.Popen([ARGS.program] + command[1:], env=env, cwd=home,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(program.kill)

        for stage, title, answer in (
                ("folder", "Журнал класса: папка с файлами результатов", folder),
                ("test", "Файл теста для таблицы вопросов", test_path)):
            window = wait_until(lambda: desktop.visible_windows(title, program.pid), title)[0]
            desktop.wait_drawn(window)
            desktop.screenshot(os.path.join(ARGS.shots, "journal-" + stage + ".png"))
            desktop.xdotool("windowactivate", "--sync", window)
            desktop.xdotool("type", "--delay", "10", answer)
            desktop.xdotool("key", "Return")
        self.assertEqual(program.wait(timeout=20), 0)
        with open(opened) as noted:
            self.assertEqual(noted.read().split(), ["file://" + os.path.join(home, "journal.html")])
        self.assertFalse(os.path.exists(os.path.join(folder, "journal.html")))
        with open(os.path.join(home, "journal.html"), encoding="utf-8") as page:
            self.assertIn("Тест: geografiya.txt", page.read())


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
