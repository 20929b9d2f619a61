"""The exam mode in a real X server: a pupil's account takes the quiz through the exam helper,
whose store neither the pupil nor the window can reach; a teacher's account reads the result.

Needs root (it makes the accounts, the group and the helper's setgid copy); run otherwise, it
says why and ends with status 77, which ctest counts as skipped."""

import os
import subprocess
import sys
import unittest

from desktop import Program, designed_place, run_suite, wait, wait_until, watch
from exam_store import CLASS, PUPIL, TEST_NAME, ExamStore, as_account, make_folder
from test_program import SUMMARY_COUNT, SUMMARY_GRADE, grade_for

ARGS = None
DESKTOP = None

BLOCKS = [["Самая длинная река России?", "Лена", "Обь", "Волга", "Енисей"],
          ["Самое глубокое озеро?", "Байкал", "Ладожское", "Онежское", "Каспийское"],
          ["Самая высокая гора России?", "Эльбрус", "Белуха", "Казбек", "Народная"],
          ["Столица России?", "Москва", "Казань", "Омск", "Тверь"]]
ASKED = 3


def pupil_environment(home):
    """The desktop's environment as the pupil's session has it: its own home and runtime
    folder (beside the home, so nothing of the pupil's is left in /tmp), none of root's."""
    runtime = home + "-runtime"
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    owner = os.stat(home)
    os.chown(runtime, owner.st_uid, owner.st_gid)
    return dict(DESKTOP.env, HOME=home, XDG_RUNTIME_DIR=runtime)


class ExamTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exam = ExamStore(ARGS, BLOCKS, ASKED)
        cls.gid, cls.pupil, cls.teacher, cls.store = cls.exam.gid, cls.exam.pupil, cls.exam.teacher, cls.exam.store

    @classmethod
    def tearDownClass(cls):
        cls.exam.close()

    def results_folder(self):
        return self.exam.results_folder()

    def start_as_pupil(self, *arguments):
        program = Program(DESKTOP, "setpriv", ARGS.shots, self.id().split(".")[-1],
                          arguments=as_account(self.pupil, [ARGS.program, "--exam", TEST_NAME, CLASS, *arguments],
                                               reset_env=False)[1:],
                          folder=self.home, env=pupil_environment(self.home))
        self.addCleanup(program.stop)
        return program

    def setUp(self):
        self.home = os.path.join(self.exam.scratch, "pupil-home")
        make_folder(self.home, 0o755, self.pupil.pw_uid, self.pupil.pw_gid)
        for name in os.listdir(self.results_folder()):
            os.unlink(os.path.join(self.results_folder(), name))

    def test_1_a_whole_quiz_leaves_the_result_in_the_store_out_of_the_pupils_reach(self):
        program = self.start_as_pupil()
        program.shot("start")
        # The test's prompt holds the stored test's name already: Enter takes it.
        program.load("", "Petrov Petr")
        program.shot("question")
        for _ in range(ASKED):
            program.answer(2)
        program.shot("grade")
        program.wait_window(program.CONFIRM_TITLE)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0)
        # Nothing in the pupil's own folder: the window wrote nothing.
        self.assertEqual(os.listdir(program.folder), [])

        path = os.path.join(self.results_folder(), "Petrov Petr")
        status = os.lstat(path)
        self.assertEqual((status.st_uid, status.st_gid, status.st_mode & 0o7777),
                         (self.pupil.pw_uid, self.gid, 0o640))
        with open(path, "rb") as file:
            lines = file.read().decode("cp1251").split("\r\n")
        self.assertEqual(lines[-1], "")
        self.assertEqual(lines[0], str(ASKED))
        rights = {block[0]: block[1] for block in BLOCKS}
        right = sum(lines[2 + 2 * k] == rights[lines[1 + 2 * k]] for k in range(ASKED))
        self.assertEqual(lines[1 + 2 * ASKED:-1], [SUMMARY_COUNT, str(right), SUMMARY_GRADE,
                                                     str(grade_for(ASKED, right))])

        # The pupil reaches neither the result nor the test, nor lists the folders.
        for command in (["cat", path], ["ls", self.results_folder()], ["ls", os.path.join(self.store, "tests")],
                        ["cat", os.path.join(self.store, "tests", TEST_NAME)],
                        ["touch", os.path.join(self.results_folder(), "forged")],
                        ["rm", "-f", path]):
            done = subprocess.run(as_account(self.pupil, command), capture_output=True)
            self.assertNotEqual(done.returncode, 0, command)
        self.assertTrue(os.path.exists(path))
        self.assertFalse(os.path.exists(os.path.join(self.results_folder(), "forged")))

        # The teacher reads it through the group, and the journal names the pupil's account.
        output = os.path.join(self.exam.scratch, "teacher-out")
        make_folder(output, 0o700, self.teacher.pw_uid, self.teacher.pw_gid)
        done = subprocess.run(as_account(self.teacher, [
            ARGS.journal_program, "--journal", self.results_folder(),
            "--test", os.path.join(self.store, "tests", TEST_NAME), "--output", os.path.join(output, "journal")]),
            capture_output=True, cwd=output)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        with open(os.path.join(output, "journal.csv"), encoding="utf-8-sig") as file:
            journal = file.read()
        self.assertIn("Учётная запись", journal.splitlines()[0])
        self.assertIn(PUPIL, journal)
        self.assertIn("Petrov Petr", journal)

    def test_2_a_name_that_is_not_plain_is_told_and_asked_again(self):
        program = self.start_as_pupil()
        program.answer_input("")
        program.click_next()
        program.answer_input("../escape", main_follows=False)
        warning = program.wait_window("Warning")
        program.shot("name-refused")
        program.desktop.xdotool("windowactivate", "--sync", warning)
        program.key("Return")
        program.answer_input("Sidorov Ivan")
        program.wait_painted("Label6")
        self.assertEqual(sorted(os.listdir(self.results_folder())), ["Sidorov Ivan"])
        self.assertFalse(os.path.exists(os.path.join(self.store, "escape")))

    def test_2_a_classmates_name_leaves_the_classmates_result_alone(self):
        path = os.path.join(self.results_folder(), "Ivanova Olga")
        with open(path, "wb") as file:
            file.write(b"1\r\nQ\r\nA\r\n")
        os.chown(path, self.teacher.pw_uid, self.gid)
        os.chmod(path, 0o640)
        program = self.start_as_pupil()
        program.answer_input("")
        program.click_next()
        program.answer_input("Ivanova Olga", main_follows=False)
        box = program.wait_window(os.path.basename(ARGS.program).split(".")[0])
        program.shot("classmate")
        DESKTOP.xdotool("windowactivate", "--sync", box)
        program.key("Return")
        with open(path, "rb") as file:
            self.assertEqual(file.read(), b"1\r\nQ\r\nA\r\n")
        self.assertEqual(sorted(os.listdir(self.results_folder())), ["Ivanova Olga"])

    def test_3_a_second_attempt_of_the_same_account_is_refused_while_the_first_runs(self):
        first = self.start_as_pupil()
        first.answer_input("")
        second = watch(subprocess.Popen(
            as_account(self.pupil, [ARGS.program, "--exam", TEST_NAME, CLASS], reset_env=False),
            env=pupil_environment(self.home), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
        try:
            title = os.path.basename(ARGS.program).split(".")[0]
            box = wait_until(lambda: DESKTOP.visible_windows(title, second.pid), "the second start's error box",
                             [second])[0]
            first.shot("second-attempt")
            DESKTOP.xdotool("windowactivate", "--sync", box)
            DESKTOP.xdotool("key", "Return")
            self.assertEqual(wait(second), 1)
            self.assertIn("уже идёт", second.stderr.read().decode("utf-8", "replace"))
        finally:
            if second.poll() is None:
                second.kill()
                second.wait()
            second.stderr.close()
        # The first attempt goes on.
        first.click_next()
        first.answer_input("Kuznetsov Oleg")
        first.wait_painted("Label6")


    def test_4_the_keyboard_alone_takes_the_exam(self):
        program = self.start_as_pupil("--accessible")
        program.answer_input("")
        program.key("Return")  # Button1 has the focus at start
        program.answer_input("Orlova Anna")
        program.wait_painted("Label6")
        for number in range(ASKED):
            before = program.pixels("Label1")
            if number == 0:
                # A click on the second answer's text chooses it: Enter then goes on.
                unchecked = program.pixels("RadioButton2")
                x, y, _, height = designed_place("Label3")
                program.click(x + 12, y + height // 2)
                wait_until(lambda: program.pixels("RadioButton2") != unchecked, "the second answer to be chosen")
                program.key("Return")
            else:
                program.key("1", "Return")
            if number < ASKED - 1:
                wait_until(lambda: program.pixels("Label1") != before, "the next question")
        program.wait_window(program.CONFIRM_TITLE)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0)
        with open(os.path.join(self.results_folder(), "Orlova Anna"), "rb") as file:
            lines = file.read().decode("cp1251").split("\r\n")
        self.assertEqual((lines[0], len(lines)), (str(ASKED), 2 * ASKED + 6))

    def test_5_a_helper_that_dies_mid_quiz_is_told_and_ends_the_program_with_status_1(self):
        program = self.start_as_pupil()
        program.load("", "Popov Ilya")
        program.answer(3)
        helpers = subprocess.run(["pgrep", "-P", str(program.process.pid)], capture_output=True, text=True)
        self.assertEqual(len(helpers.stdout.split()), 1, helpers.stdout)
        os.kill(int(helpers.stdout.split()[0]), 9)
        program.choose(1)
        program.click_next()
        box = program.wait_window(os.path.basename(ARGS.program).split(".")[0])
        program.shot("helper-gone")
        DESKTOP.xdotool("windowactivate", "--sync", box)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 1)
        # The attempt's file stays, with no summary: the journal shows it as broken off.
        with open(os.path.join(self.results_folder(), "Popov Ilya"), "rb") as file:
            self.assertNotIn(SUMMARY_COUNT.encode("cp1251"), file.read())


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: the exam mode's test makes accounts and a setgid helper, which needs root")
        sys.exit(77)
    run_suite(globals(), "--helper", "--exam-root", "--group", "--journal-program")
