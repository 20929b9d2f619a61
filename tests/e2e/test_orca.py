"""End-to-end tests of the keyboard-only mode with Debian's Orca: a pupil who cannot see the
screen takes a whole quiz by keys and hears each question before its answers; a pupil who
cannot aim well chooses an answer by a click on its text. Orca runs on the suite's own
desktop, in a D-Bus session of the suite's own, in Russian, its speech logged line by line
(orca_speech.py). Without Orca the suite says why and ends with status 77, which ctest counts
as skipped."""

import time
import unittest

from desktop import Program, designed_place, run_suite, wait_until
from orca_speech import QUIZ, Listening, answers_on_screen, exit_unless_orca_is_installed, hear_whole_quiz
from test_accessible import as_shown
from test_program import test_file

ARGS = None
DESKTOP = None

LONG_ANSWER = "Ответ, который не умещается в одну строку: " + "очень " * 20 + "длинный"


class OrcaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.listening = Listening(DESKTOP.env)
        cls.reader = cls.listening.reader

    @classmethod
    def tearDownClass(cls):
        cls.listening.close()

    def start(self, files, arguments):
        program = Program(DESKTOP, ARGS.program, ARGS.shots, self.id().split(".")[-1], files,
                          arguments=arguments, env=self.listening.env)
        self.addCleanup(program.stop)
        return program

    def test_1_a_blind_pupil_hears_the_whole_quiz(self):
        asked = len(QUIZ) - 1
        program = self.start({"test.txt": test_file(len(QUIZ), asked, QUIZ)}, ["--accessible"])
        hear_whole_quiz(self, self.listening, program, QUIZ, asked, "test.txt", "Petrov")
        program.finish("Petrov")

    def test_2_a_click_on_an_answers_text_chooses_it(self):
        blocks = [[f"Вопрос {i}", "Короткий", LONG_ANSWER, "Ещё один", "Последний"] for i in range(1, 7)]
        # Questions 1 to 4: the text at that place, clicked near its start; question 5: the long
        # answer, wherever it is, clicked on its second line. The usual mode leaves the text
        # unclickable: there the circle chooses.
        for arguments, chooses in ((["--accessible"], True), ([], False)):
            with self.subTest(arguments=arguments):
                program = self.start({"test.txt": test_file(6, 5, blocks)}, arguments)
                program.answer_input("test.txt")
                program.key("Return")
                program.answer_input("Petrov")
                program.wait_painted("Label6")
                application = self.reader.application(program.process.pid)
                clicked = []
                for number in range(1, 6):
                    headline = [name for role, name, _ in self.reader.showing(application)
                                if role == "label" and name.startswith(f"Вопрос № {number}: ")]
                    block = next(b for b in blocks if headline and headline[0].endswith(": " + b[0]))
                    names = answers_on_screen(self, self.reader, program, block)
                    place = names.index(as_shown(LONG_ANSWER)) + 1 if number == 5 else number
                    x, y, width, height = designed_place(f"Label{place + 1}")
                    on_text = (x + width // 3, y + 30) if number == 5 else (x + 12, y + height // 2)
                    unchecked = program.pixels(f"RadioButton{place}")
                    program.click(*on_text)
                    if not chooses:
                        time.sleep(0.3)
                        self.assertEqual(self.checked(application), [], "a click on the text chose nothing")
                        program.choose(place)
                    wait_until(lambda: program.pixels(f"RadioButton{place}") != unchecked,
                               f"answer {place} to be checked", [program.process])
                    self.assertEqual(self.checked(application), [(names[place - 1], True)])
                    clicked.append((block[0], names[place - 1]))
                    before = program.pixels("Label1")
                    program.click_next()
                    if number < 5:
                        wait_until(lambda: program.pixels("Label1") != before, "the next question", [program.process])
                results = program.finish("Petrov").decode("cp1251").split("\r\n")
                self.assertEqual(list(zip(results[1:11:2], results[2:11:2])), clicked)

    def checked(self, application):
        """The checked answers as (name, whether it has the focus)."""
        states = self.reader.pyatspi
        return [(name, node.getState().contains(states.STATE_FOCUSED))
                for role, name, node in self.reader.showing(application)
                if role == "radio button" and node.getState().contains(states.STATE_CHECKED)]


if __name__ == "__main__":
    exit_unless_orca_is_installed()
    run_suite(globals())
