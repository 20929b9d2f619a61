"""End-to-end tests: the built program in a real X server, driven as a person would."""

import os
import signal
import subprocess
import unittest

import progress
from desktop import Program, centre_of, designed_place, run_suite, wait_until

ARGS = None
DESKTOP = None

SUMMARY_COUNT = "Количество правильных ответов"
SUMMARY_GRADE = "Ваша оценка"


def test_file(total, asked, blocks, prefix=b"", encoding="cp1251"):
    """A test file with CR LF line ends, in Windows-1251 unless told otherwise."""
    lines = [str(total), str(asked)] + [line for block in blocks for line in block]
    return prefix + "".join(line + "\r\n" for line in lines).encode(encoding)


def stored_text(line):
    """A line as the program reads it: a CR within the line is dropped."""
    return line.replace("\r", "")


def grade_for(asked, correct):
    a, b = round(asked - asked / 10), round(asked / 2 + asked / 10)
    c, d = round(asked / 2), round(asked / 5)
    if correct <= d:
        return 1
    if correct < c:
        return 2
    if correct <= b:
        return 3
    if correct < a:
        return 4
    return 5


WHOLE_TEST = [
    ["  Сколько будет 2 + 2?", "4", "  5", "3", "22"],
    ["Столица Фран\rции?", "Париж", "Лион", "Марсель", "Ницца"],
    ["Кто написал «Муму»?", "Тургенев", "Толстой", "Пушкин", "Гоголь"],
    ["Что больше: 2 & 3?", "3", "2", "Они равны", "&Нельзя сравнить"],
    ["H2O — это…", "Вода", "Соль", "Сахар", "Кислород"],
    ["Сколько дней в неделе?", "7", "5", "6", "8"],
]

LONG_TEST = [["Вопрос " + str(i) + " " + "о" * 150, "верно", "неверно", "нет", "мимо"]
             for i in range(1, 5)]


class ProgramTest(unittest.TestCase):
    def start(self, files=None):
        program = Program(DESKTOP, ARGS.program, ARGS.shots, self.id().split(".")[-1], files)
        self.addCleanup(program.stop)
        return program

    def check_results(self, data, blocks, asked, answered=None, summary=True):
        """The results file agrees line by line with the test; returns the right count."""
        self.assertTrue(data.endswith(b"\r\n"), data[-10:])
        lines = data[:-2].split(b"\r\n")
        self.assertNotIn(b"\n", b"".join(lines))
        texts = [line.decode("cp1251") for line in lines]
        self.assertEqual(texts[0], str(asked))
        answered = asked if answered is None else answered
        by_question = {stored_text(block[0]): [stored_text(a) for a in block[1:]] for block in blocks}
        seen, right = set(), 0
        for k in range(answered):
            question, answer = texts[1 + 2 * k], texts[2 + 2 * k]
            self.assertIn(question, by_question)
            self.assertNotIn(question, seen)
            seen.add(question)
            self.assertIn(answer, by_question[question])
            right += answer == by_question[question][0]
        rest = texts[1 + 2 * answered:]
        if summary:
            self.assertEqual(rest, [SUMMARY_COUNT, str(right), SUMMARY_GRADE,
                                    str(grade_for(asked, right))])
        else:
            self.assertEqual(rest, [])
        return right

    def test_1_whole_test_with_the_mouse(self):
        program = self.start({"test.txt": test_file(6, 4, WHOLE_TEST)})
        program.shot("start")
        # The taskbar groups by the window's class: the program's title.
        self.assertIn('"znanimetr", "znanimetr"', DESKTOP.run_output(["xprop", "-id", program.main, "WM_CLASS"]))
        program.load("test.txt", "Petrov Petr")
        program.shot("question")
        program.answer(1, 2, 3, 4)
        program.wait_window(Program.CONFIRM_TITLE)
        program.shot("grade")
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0)
        with open(program.path("Petrov Petr"), "rb") as results:
            self.check_results(results.read(), WHOLE_TEST, 4)

    def test_2_missing_test_then_put_in_place(self):
        program = self.start()
        program.answer_input("later.txt")
        program.click_next()
        error = program.wait_window(program.error_title)
        program.shot("error")
        program.key("Return")
        program.wait_gone(program.error_title)
        program.wait_active_main()
        self.assertTrue(DESKTOP.visible_windows(Program.MAIN_TITLE, program.process.pid))
        self.assertIsNotNone(error)
        program.write("later.txt", test_file(2, 1, WHOLE_TEST[:2]))
        program.click_next()
        program.wait_window(Program.INPUT_TITLE)

    def test_3_refused_tests_leave_no_results(self):
        cases = {
            "bom": test_file(2, 1, WHOLE_TEST[:2], prefix=b"\xef\xbb\xbf"),
            "limits": test_file(2, 2, WHOLE_TEST[:2]),
        }
        for name, data in cases.items():
            with self.subTest(name):
                program = self.start({"test.txt": data})
                program.answer_input("test.txt")
                program.click_next()
                program.wait_window(program.error_title)
                program.key("Return")
                program.wait_gone(program.error_title)
                program.wait_active_main()  # the click is over: a prompt would have the keyboard
                self.assertFalse(DESKTOP.visible_windows(Program.INPUT_TITLE, program.process.pid))
                self.assertEqual(os.listdir(program.folder), ["test.txt"])
                self.assertIsNone(program.process.poll())

    def test_4_nothing_to_ask_ends_on_the_loading_click(self):
        program = self.start({"test.txt": test_file(1, 0, WHOLE_TEST[:1])})
        program.load("test.txt", "Nobody", main_follows=False)
        program.wait_window(Program.CONFIRM_TITLE)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0)
        with open(program.path("Nobody"), "rb") as results:
            self.assertEqual(results.read(), "0\r\nКоличество правильных ответов\r\n0\r\n"
                             "Ваша оценка\r\n1\r\n".encode("cp1251"))

    def test_5_ending_mid_quiz_keeps_every_logged_line(self):
        for how in ("close box", "SIGTERM", "SIGINT", "SIGHUP"):
            with self.subTest(how):
                program = self.start({"test.txt": test_file(6, 4, WHOLE_TEST)})
                program.load("test.txt", "Sidorova")
                program.answer(2, 3)
                if how == "close box":
                    progress.run(["wmctrl", "-i", "-c", program.main], env=DESKTOP.env, check=True)
                else:
                    program.process.send_signal(getattr(signal, how))
                self.assertEqual(program.wait_exit(), 0)
                with open(program.path("Sidorova"), "rb") as results:
                    self.check_results(results.read(), WHOLE_TEST, 4, answered=2, summary=False)

    def read_results(self, path):
        with open(path, "rb") as file:
            return file.read()

    def test_5_sigkill_keeps_every_logged_answer(self):
        program = self.start({"test.txt": test_file(4, 3, LONG_TEST)})
        program.load("test.txt", "Kuznetsov")
        program.answer(1, 2)
        # "3" and two logged questions, each in the file as soon as it is logged.
        results = program.path("Kuznetsov")
        wait_until(lambda: self.read_results(results).count(b"\r\n") >= 5, "two answers in the file")
        program.process.send_signal(signal.SIGKILL)
        program.wait_exit()
        data = self.read_results(results)
        self.assertEqual(data.count(b"\r\n"), 5, data)
        self.assertTrue(data.endswith(b"\r\n"), data)
        self.assertTrue(data.startswith("3\r\nВопрос ".encode("cp1251")))

    def test_5_sigkill_at_the_final_message_keeps_the_grade(self):
        program = self.start({"test.txt": test_file(4, 3, LONG_TEST)})
        program.load("test.txt", "Kuznetsov")
        program.choose(1)
        program.click_next()
        program.answer(1)
        program.choose(1)
        program.click_next()  # the last answer: the grade, then its message
        program.wait_window(program.CONFIRM_TITLE)
        program.process.send_signal(signal.SIGKILL)
        program.wait_exit()
        lines = self.read_results(program.path("Kuznetsov")).decode("cp1251").split("\r\n")
        self.assertEqual(len(lines), 1 + 2 * 3 + 4 + 1, lines)
        self.assertEqual(lines[-5:-1:2], [SUMMARY_COUNT, SUMMARY_GRADE])
        correct = int(lines[-4])
        self.assertEqual(lines[-2:], [str(grade_for(3, correct)), ""])

    def test_5_signal_while_a_prompt_is_open_ends_without_a_results_file(self):
        program = self.start({"test.txt": test_file(3, 2, WHOLE_TEST[:3])})
        program.answer_input("test.txt")
        program.click_next()
        program.wait_window(Program.INPUT_TITLE)
        program.process.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(os.listdir(program.folder), ["test.txt"])

    def test_6_full_disk_reports_at_the_name_and_the_quiz_goes_on_once_there_is_room(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        program = self.start({"test.txt": test_file(4, 3, LONG_TEST)})
        disk = program.path("disk")
        os.mkdir(disk)
        progress.run(["mount", "-t", "tmpfs", "-o", "size=4k", "tmpfs", disk], check=True)
        self.addCleanup(progress.run, ["umount", "--lazy", disk])
        filler = os.path.join(disk, "filler")
        with open(filler, "wb") as file:
            file.write(b"x" * 4096)  # the one page the disk has
        # The results file's first line is written at once: the disk is found full there.
        program.load("test.txt", "disk/Petrov", main_follows=False)
        program.wait_window(program.error_title)
        program.shot("full-disk")
        program.key("Return")
        program.wait_gone(program.error_title)
        os.remove(filler)
        program.click_next()
        program.answer_input("disk/Petrov")  # asked again
        program.wait_painted("Label6")
        program.answer(1, 1)
        program.choose(1)
        program.click_next()
        data = program.finish("disk/Petrov")
        self.assertEqual(data.count(b"\r\n"), 1 + 2 * 3 + 4, data)
        self.assertTrue(data.startswith(b"3\r\n"), data)

    def test_7_keyboard(self):
        program = self.start({"test.txt": test_file(3, 2, WHOLE_TEST[:3])})
        program.answer_input("test.txt")
        left, top = program.client_origin()

        def indicator_lightness(n):
            """How light radio button n is on the screen, from 0 to 1, in a band across
            its middle: the same size for every radio button, the indicator inside it."""
            x, _, width, _ = designed_place(f"RadioButton{n}")
            _, y = centre_of(f"RadioButton{n}")
            data = DESKTOP.pixels(left + x, top + y - 10, width, 21)
            return sum(data) / (255 * len(data))

        # Checked, the first is darker than the second, which looks as the first did.
        program.key("Down")
        wait_until(lambda: indicator_lightness(1) < indicator_lightness(2) - 0.01,
                   "the first radio button to be checked")
        program.key("Tab")
        program.key("space")
        program.wait_window(Program.INPUT_TITLE)


if __name__ == "__main__":
    run_suite(globals())
