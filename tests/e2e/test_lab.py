"""A lesson in a computer lab: the program started with the test named, and a launcher that
starts it with that test in the class's results folder."""

import configparser
import os
import shutil
import subprocess
import tempfile
import unittest

import progress
from desktop import Desktop, Program, run_suite, wait_until
from test_program import test_file

ARGS = None
DESKTOP = None

# The line a launcher of the usual mode ends with.
KEYBOARD_ONLY_ADVICE = ("Ярлык с управлением только с клавиатуры (для ученика с экранным диктором или без мыши) "
                        "пишет та же команда с --accessible\n")
QUIZ = [["Столица России?", "Москва", "Казань", "Омск", "Тверь"],
        ["Сколько дней в неделе?", "7", "5", "6", "8"]]


def unescape_value(value):
    """A desktop entry's string value with its escapes resolved."""
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    text, i = [], 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in escapes:
            text.append(escapes[value[i + 1]])
            i += 2
        else:
            text.append(value[i])
            i += 1
    return "".join(text)


def exec_arguments(value):
    """The program and arguments of an Exec value, split and unquoted by the desktop entry
    rules (no field codes but %%)."""
    text = unescape_value(value)
    arguments, current, quoted, started, i = [], [], False, False, 0
    while i < len(text):
        c = text[i]
        if quoted and c == "\\" and i + 1 < len(text) and text[i + 1] in '"`$\\':
            current.append(text[i + 1])
            i += 1
        elif c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                arguments.append("".join(current))
            current, started = [], False
        else:
            current.append(c)
            started = True
        i += 1
    if started:
        arguments.append("".join(current))
    return [argument.replace("%%", "%") for argument in arguments]


def after_program(value):
    """What an Exec value holds after its first word, the program."""
    quoted, i = False, 0
    while i < len(value) and (quoted or value[i] != " "):
        if value[i] == "\\":
            i += 1
        elif value[i] == '"':
            quoted = not quoted
        i += 1
    return value[i + 1:]


class LabTest(unittest.TestCase):
    def start(self, arguments=(), folder=None, executable=None):
        program = Program(DESKTOP, executable or ARGS.program, ARGS.shots, self.id().split(".")[-1],
                          {} if folder else {"geo.txt": test_file(2, 1, QUIZ)}, arguments, folder)
        self.addCleanup(program.stop)
        return program

    def field_text(self, program):
        """The first prompt's field, read back by copying its selected text."""
        window = program.wait_window(Program.INPUT_TITLE)
        DESKTOP.xdotool("windowactivate", "--sync", window)
        program.key("ctrl+c")

        def clipboard():
            result = progress.run(["xclip", "-o", "-selection", "clipboard"], env=DESKTOP.env,
                                  capture_output=True)
            return result.stdout.decode("utf-8") if result.returncode == 0 else None
        return wait_until(clipboard, "the field's selected text on the clipboard")

    def take_quiz(self, program, person):
        """From the first prompt answered to the end: loads, asks for `person`, answers the
        one question and confirms the grade."""
        program.wait_active_main()
        program.click_next()
        program.answer_input(person)
        program.wait_painted("Label6")  # the loading click is over
        program.answer(1)
        program.wait_window(Program.CONFIRM_TITLE)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0)

    def check_results(self, path):
        """The whole results file of one question answered (one right of one gives 3)."""
        with open(path, "rb") as results:
            lines = results.read().decode("cp1251").split("\r\n")
        self.assertEqual(len(lines), 8, lines)
        answers = {block[0]: block[1:] for block in QUIZ}[lines[1]]
        self.assertIn(lines[2], answers)
        right = lines[2] == answers[0]
        self.assertEqual(lines[:1] + lines[3:], ["1", "Количество правильных ответов", str(int(right)),
                                                 "Ваша оценка", "3" if right else "1", ""])

    def test_named_test_is_the_selected_default_and_enter_loads_it(self):
        program = self.start(["geo.txt"])
        self.assertEqual(self.field_text(program), "geo.txt")
        program.shot("prompt")
        program.key("Return")
        program.wait_gone(Program.INPUT_TITLE)
        self.take_quiz(program, "Ivanov")
        self.check_results(program.path("Ivanov"))

    def test_a_name_typed_over_the_default_replaces_it(self):
        program = self.start(["другой тест.txt"])
        self.assertEqual(self.field_text(program), "другой тест.txt")
        program.answer_input("geo.txt")
        self.take_quiz(program, "Petrova")
        self.check_results(program.path("Petrova"))

    def test_without_a_test_the_field_holds_one_space(self):
        program = self.start()
        self.assertEqual(self.field_text(program), " ")

    def test_launcher_starts_the_test_in_the_results_folder(self):
        home = tempfile.mkdtemp(prefix="znanimetr-lab-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        tests = os.path.join(home, 'Тесты 5 "А" $1')
        results = os.path.join(home, "Результаты 5А")
        os.makedirs(tests)
        os.makedirs(results)
        os.makedirs(os.path.join(home, "Desktop"))
        test = os.path.join(tests, "geo 50%.txt")
        with open(test, "wb") as file:
            file.write(test_file(2, 1, QUIZ))
        env = dict(os.environ, HOME=home)
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME"):
            env.pop(name, None)
        written = progress.run([ARGS.program, "--launcher", test, results + "/", "--title", "5 «А»"],
                               cwd=home, env=env, capture_output=True, text=True)
        self.assertEqual(written.returncode, 0, written.stderr)
        launchers = [os.path.join(home, ".local/share/applications/znanimetr-geo-50%-Результаты-5А.desktop"),
                     os.path.join(home, "Desktop/znanimetr-geo-50%-Результаты-5А.desktop")]
        self.assertEqual(written.stdout, "".join(f"Ярлык записан: {path}\n" for path in launchers) + KEYBOARD_ONLY_ADVICE)
        for path in launchers:
            progress.run(["desktop-file-validate", path], check=True)

        entry = configparser.ConfigParser(interpolation=None)
        entry.read(launchers[0], encoding="utf-8")
        entry = entry["Desktop Entry"]
        self.assertEqual(entry["Name"], "Знаниметр: 5 «А»")
        command = exec_arguments(entry["Exec"])
        self.assertEqual(command, [ARGS.program, test])
        self.assertEqual(unescape_value(entry["Path"]), results)
        self.assertEqual(self.launched_by_glib(launchers[0], home), [results, test])

        program = self.start(command[1:], unescape_value(entry["Path"]), command[0])
        self.assertEqual(self.field_text(program), test)
        program.key("Return")
        program.wait_gone(Program.INPUT_TITLE)
        self.take_quiz(program, "Sidorov Petr")
        self.assertEqual(os.listdir(results), ["Sidorov Petr"])
        self.check_results(os.path.join(results, "Sidorov Petr"))

    def launched_by_glib(self, launcher, home):
        """The folder and arguments GLib's launcher gives the entry's program: the entry is
        copied with a recorder in the program's place."""
        recorder = os.path.join(home, "recorder")
        record = os.path.join(home, "record")
        with open(recorder, "w") as file:
            file.write(f'#!/bin/sh\n{{ pwd; printf "%s\\n" "$@"; }} > "{record}.new" && mv "{record}.new" "{record}"\n')
        os.chmod(recorder, 0o755)
        with open(launcher, encoding="utf-8") as file:
            lines = file.read().splitlines()
        exec_line = next(i for i, line in enumerate(lines) if line.startswith("Exec="))
        lines[exec_line] = f"Exec={recorder} {after_program(lines[exec_line][len('Exec='):])}"
        text = "\n".join(lines) + "\n"
        copy = os.path.join(home, "copy.desktop")
        with open(copy, "w", encoding="utf-8") as file:
            file.write(text)
        progress.run(["gio", "launch", copy], env=dict(DESKTOP.env, HOME=home), check=True,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(record), "the recorder to run")
        with open(record, encoding="utf-8") as file:
            return file.read().splitlines()


if __name__ == "__main__":
    run_suite(globals())
