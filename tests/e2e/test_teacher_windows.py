"""End-to-end tests of the teacher's windows under a Russian desktop (LANG=ru_RU.UTF-8): the
choosers and the check window of --check-window and --journal-window speak Russian, read as a
screen reader reads them (AT-SPI, in this suite's own D-Bus session), while the quiz's window
keeps its own texts. Screenshots of the choosers are kept."""

import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

import progress
from desktop import Program, run_suite, wait_until, watch
from screen_reader import ScreenReader
from test_journal_page import read_test, write_class

ARGS = None
DESKTOP = None

# Qt's own words in its file chooser, and what they are in English.
CHOOSER_RUSSIAN = {"Перейти к:", "Типы файлов:", "Отмена"}
CHOOSER_ENGLISH = {"Look in:", "Files of type:", "Cancel", "Open", "Choose", "File name:", "Directory:"}

BROKEN_TEST = "".join(line + "\r\n" for line in [
    "3", "2",
    "Столица России —", "Москва", "Санкт-Петербург", "Новосибирск", "Казань",
    "Самое глубокое озеро мира —", "Байкал", "", "Онежское озеро", "Каспийское море",
    "Какой океан омывает Россию с севера? ", "Северный Ледовитый", "Тихий", "Атлантический", "Индийский",
]).encode("cp1251")
MENDED_TEST = BROKEN_TEST.replace(b"\r\n\r\n", "\r\nЛадожское озеро\r\n".encode("cp1251")).replace(b"? \r\n", b"?\r\n")
# The kinds the check window shows for the broken test, from the checker's table, as a screen
# reader tells them: with what the icon and the colour show.
BROKEN_KINDS = {"ошибка: пустая строка на месте вопроса или ответа",
                "предупреждение: пробелы в начале или в конце текста"}


def russian(env, locales):
    """A Russian desktop session: the system's language ru_RU.UTF-8 (compiled into `locales`,
    as a Russian system has it), no C locale over it, Qt's accessibility on."""
    # Empty is unset to the C library and to Qt, and stays so over another environment.
    return dict(env, LANG="ru_RU.UTF-8", LC_ALL="", LC_MESSAGES="", LANGUAGE="", LOCPATH=locales,
                QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")


class TeacherWindows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reader = ScreenReader()
        # The locale in a folder of the suite's own: the machine's locales stay as they are.
        cls.locales = tempfile.mkdtemp(prefix="znanimetr-e2e-locales-")
        progress.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(cls.locales, "ru_RU.UTF-8")],
                     check=True)

    @classmethod
    def tearDownClass(cls):
        cls.reader.close()
        shutil.rmtree(cls.locales, True)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="znanimetr-e2e-teacher-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.home = os.path.join(self.tmp, "home")
        self.work = os.path.join(self.tmp, "work")
        tools = os.path.join(self.tmp, "bin")
        for folder in (self.home, self.work, tools):
            os.mkdir(folder)
        # The desktop's opener, which only notes what it was given.
        self.opened = os.path.join(self.tmp, "opened")
        with open(os.path.join(tools, "xdg-open"), "w") as opener:
            opener.write(f'#!/bin/sh\necho "$@" >> {shlex.quote(self.opened)}\n')
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        self.env = russian(dict(DESKTOP.env, HOME=self.home, PATH=tools + os.pathsep + os.environ["PATH"]),
                           self.locales)

    def start(self, *arguments):
        self.process = watch(subprocess.Popen([ARGS.program, *arguments], cwd=self.work, env=self.env,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.addCleanup(self.stop)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def window(self, title, shot=None):
        """Waits for the window `title` of the program and for its words on the bus; with a
        name, keeps a screenshot once it is drawn."""
        window = wait_until(lambda: DESKTOP.visible_windows(title, self.process.pid), f'the window "{title}"')[0]
        wait_until(lambda: title in self.reader.names(self.process.pid, "dialog", "frame"), f"«{title}» on the bus")
        if shot:
            DESKTOP.wait_drawn(window)
            os.makedirs(ARGS.shots, exist_ok=True)
            DESKTOP.screenshot(os.path.join(ARGS.shots, shot))
        return window

    def words(self):
        """The buttons' and labels' texts of what the program shows."""
        return self.reader.names(self.process.pid, "push button", "label")

    def type_into(self, window, text):
        DESKTOP.xdotool("windowactivate", "--sync", window)
        DESKTOP.xdotool("type", "--delay", "10", text)
        DESKTOP.xdotool("key", "Return")

    def assert_russian(self, words, *own):
        self.assertLessEqual(CHOOSER_RUSSIAN | set(own), words)
        self.assertFalse(CHOOSER_ENGLISH & words, words)

    def test_the_checker_chooses_and_reports_in_russian_and_checks_a_saved_file_again(self):
        test = os.path.join(self.work, "geografiya.txt")
        with open(test, "wb") as file:
            file.write(BROKEN_TEST)
        self.start("--check-window")
        chooser = self.window("Проверить тест", "teacher-check-chooser-ru.png")
        self.assert_russian(self.words(), "Открыть", "Имя файла:")
        self.type_into(chooser, "geografiya.txt")

        self.window("Проверка теста", "teacher-check-window.png")
        self.assertLessEqual({"Проверить снова", "Закрыть"}, self.words())
        kinds = lambda: self.reader.names(self.process.pid, "table cell") & BROKEN_KINDS
        self.assertEqual(wait_until(kinds, "the kinds in the table"), BROKEN_KINDS)
        # Saved as an editor saves: a new file renamed over the old one.
        with open(test + ".new", "wb") as file:
            file.write(MENDED_TEST)
        os.rename(test + ".new", test)
        wait_until(lambda: not kinds(), "the mended file to be checked again")
        DESKTOP.xdotool("key", "Escape")
        self.assertEqual(progress.wait(self.process), 0)

    def write_class(self, name):
        folder = os.path.join(self.work, name)
        os.mkdir(folder)
        write_class(folder, read_test(os.path.join(ARGS.examples, "geografiya.txt")))

    def test_the_journal_starts_in_the_current_folder_and_goes_on_without_a_test(self):
        self.write_class("class7")
        self.start("--journal-window")
        folders = self.window("Журнал класса: папка с файлами результатов", "teacher-journal-folder-ru.png")
        self.assert_russian(self.words(), "Выбрать", "Каталог:")
        # A name of the current folder, which the chooser starts in.
        self.type_into(folders, "class7")

        self.window("Файл теста для таблицы вопросов", "teacher-journal-test-ru.png")
        self.assert_russian(self.words(), "Без теста", "Открыть", "Имя файла:")
        self.reader.press(self.process.pid, "Без теста")

        save = self.window("Журнал класса: куда сохранить")
        self.assert_russian(self.words(), "Сохранить")
        DESKTOP.xdotool("windowactivate", "--sync", save)
        DESKTOP.xdotool("key", "Return")
        self.assertEqual(progress.wait(self.process), 0)
        with open(os.path.join(self.home, "Журнал class7.html"), encoding="utf-8") as page:
            text = page.read()
        self.assertIn("Папка: " + os.path.join(self.work, "class7"), text)
        self.assertNotIn("Тест: ", text)

    def test_cancel_in_the_test_chooser_makes_no_journal(self):
        self.write_class("class7")
        self.start("--journal-window")
        self.type_into(self.window("Журнал класса: папка с файлами результатов"), "class7")
        self.window("Файл теста для таблицы вопросов")
        self.reader.press(self.process.pid, "Отмена")
        self.assertEqual(progress.wait(self.process), 0)
        # Nothing but what Qt's chooser keeps of itself (~/.config/QtProject.conf).
        self.assertEqual([name for name in os.listdir(self.home) if name != ".config"], [])
        self.assertEqual(os.listdir(self.work), ["class7"])
        self.assertFalse(os.path.exists(self.opened))

    def test_the_quiz_keeps_its_own_texts(self):
        program = Program(DESKTOP, ARGS.program, ARGS.shots, "teacher-quiz-ru", folder=self.work, env=self.env)
        self.addCleanup(program.stop)
        pid = program.process.pid
        wait_until(lambda: "Ввод данных" in self.reader.names(pid, "dialog"), "the prompt on the bus")
        self.assertLessEqual({"OK", "Cancel"}, self.reader.names(pid, "push button"))
        self.assertFalse({"Отмена", "ОК"} & self.reader.names(pid, "push button"))
        program.answer_input("missing.txt")
        program.click_next()
        program.wait_window(program.error_title)
        box = lambda: self.reader.names(pid, "push button", "label")
        self.assertLessEqual({"OK", "I/O error 104."}, wait_until(
            lambda: box() if "I/O error 104." in box() else None, "the error box on the bus"))
        program.key("Return")
        program.wait_gone(program.error_title)


if __name__ == "__main__":
    run_suite(globals(), "--examples")
