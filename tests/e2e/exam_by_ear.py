"""The pupil's side of test_exam_orca.py, run as the pupil's account in a D-Bus session of its
own: a desktop, an accessibility bus and Orca of that account, and the window of the exam mode
in the keyboard-only mode, which takes the stored test by keys as a pupil who cannot see the
screen does (orca_speech.py), up to the grade and the end."""

import unittest

from desktop import Program, run_suite
from orca_speech import QUIZ, Listening, hear_whole_quiz

ARGS = None
DESKTOP = None

# The stored test is QUIZ, all its questions but one asked.
ASKED = len(QUIZ) - 1


class ExamByEar(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.listening = Listening(DESKTOP.env)

    @classmethod
    def tearDownClass(cls):
        cls.listening.close()

    def test_a_blind_pupil_hears_the_whole_exam(self):
        program = Program(DESKTOP, ARGS.program, ARGS.shots, "exam-by-ear", folder=ARGS.home,
                          arguments=["--exam", ARGS.test, ARGS.class_name, "--accessible"], env=self.listening.env)
        self.addCleanup(program.stop)
        # The test's prompt holds the stored test's name already: Enter takes it.
        hear_whole_quiz(self, self.listening, program, QUIZ, ASKED, "", ARGS.person)
        program.wait_window(program.CONFIRM_TITLE)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    run_suite(globals(), "--home", "--test", "--class-name", "--person")
