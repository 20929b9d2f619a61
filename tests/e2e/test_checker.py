"""End-to-end tests of the teacher's checker window: a file chosen, its report shown."""

import os
import shutil
import subprocess
import tempfile
import unittest

import progress
from desktop import run_suite, wait_until, watch

ARGS = None
DESKTOP = None

CHOOSER_TITLE = "Проверить тест"
REPORT_TITLE = "Проверка теста"

BROKEN_TEST = "".join(line + "\r\n" for line in [
    "3", "2",
    "Столица России —", "Москва", "Санкт-Петербург", "Новосибирск", "Казань",
    "Самое глубокое озеро мира —", "Байкал", "", "Онежское озеро", "Каспийское море",
    "Какой океан омывает Россию с севера?", "Северный Ледовитый", "Тихий", "Атлантический",
]).encode("cp1251")


class CheckerWindowTest(unittest.TestCase):
    def start(self, *arguments):
        self.folder = tempfile.mkdtemp(prefix="znanimetr-e2e-check-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        with open(os.path.join(self.folder, "geografiya.txt"), "wb") as file:
            file.write(BROKEN_TEST)
        self.process = watch(subprocess.Popen([ARGS.program, "--check-window", *arguments], cwd=self.folder,
                                              env=DESKTOP.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.addCleanup(self.stop)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def window(self, title):
        return wait_until(lambda: DESKTOP.visible_windows(title, self.process.pid), f'the window "{title}"')[0]

    def shot(self, name):
        os.makedirs(ARGS.shots, exist_ok=True)
        DESKTOP.screenshot(os.path.join(ARGS.shots, name))

    def test_a_chosen_file_is_reported_in_a_window(self):
        self.start()
        chooser = self.window(CHOOSER_TITLE)
        DESKTOP.xdotool("windowactivate", "--sync", chooser)
        DESKTOP.xdotool("type", "--delay", "5", "geografiya.txt")
        DESKTOP.xdotool("key", "Return")
        report = self.window(REPORT_TITLE)
        DESKTOP.xdotool("windowactivate", "--sync", report)
        self.shot("checker-report.png")
        DESKTOP.xdotool("key", "Escape")
        self.assertEqual(progress.wait(self.process), 1)

    def test_a_file_named_is_reported_without_a_chooser(self):
        self.start("geografiya.txt")
        report = self.window(REPORT_TITLE)
        self.assertFalse(DESKTOP.visible_windows(CHOOSER_TITLE, self.process.pid))
        DESKTOP.xdotool("windowactivate", "--sync", report)
        DESKTOP.xdotool("key", "Escape")
        self.assertEqual(progress.wait(self.process), 1)

    def test_a_cancelled_chooser_ends_quietly(self):
        self.start()
        chooser = self.window(CHOOSER_TITLE)
        DESKTOP.xdotool("windowactivate", "--sync", chooser)
        DESKTOP.xdotool("key", "Escape")
        self.assertEqual(progress.wait(self.process), 0)


if __name__ == "__main__":
    run_suite(globals())
