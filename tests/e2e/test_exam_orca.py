"""The exam mode heard through Debian's Orca: a pupil's account takes a stored test by keys in
the keyboard-only mode, with Orca running as that same account, on its D-Bus session and
accessibility bus, its home and folders its own (exam_by_ear.py); the result lands in the store.
Makes the accounts and the helper's setgid copy, so it runs as root; without Orca or root it
says why and ends with status 77, which ctest counts as skipped."""

import argparse
import os
import sys
import unittest

import progress
from exam_by_ear import ASKED
from exam_store import CLASS, TEST_NAME, ExamStore, as_account, make_folder
from orca_speech import QUIZ, exit_unless_orca_is_installed
from test_program import SUMMARY_COUNT, SUMMARY_GRADE, grade_for

ARGS = None
PUPIL_SIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "exam_by_ear.py")


class ExamOrcaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exam = ExamStore(ARGS, QUIZ, ASKED)

    @classmethod
    def tearDownClass(cls):
        cls.exam.close()

    def test_a_blind_pupil_takes_the_exam_by_ear(self):
        pupil = self.exam.pupil
        home = os.path.join(self.exam.scratch, "pupil-home")
        make_folder(home, 0o700, pupil.pw_uid, pupil.pw_gid)
        shots, runtime = os.path.join(home, "shots"), os.path.join(home, "runtime")
        for folder in (shots, runtime):
            make_folder(folder, 0o700, pupil.pw_uid, pupil.pw_gid)
        # The pupil's session: its own home and runtime folder, none of root's, a bus of its own.
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR="/tmp")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        done = progress.run(as_account(pupil, [
            "dbus-run-session", "--", sys.executable, PUPIL_SIDE, "--program", ARGS.program, "--shots", shots,
            "--home", home, "--test", TEST_NAME, "--class-name", CLASS, "--person", "Slepova Vera"],
            reset_env=False), env=env, cwd=home)
        self.assertEqual(done.returncode, 0, "the pupil's side failed (its report is above)")
        # The attempt's result, whole, in the store.
        with open(os.path.join(self.exam.results_folder(), "Slepova Vera"), "rb") as file:
            lines = file.read().decode("cp1251").split("\r\n")
        rights = {block[0]: block[1] for block in QUIZ}
        right = sum(lines[2 + 2 * k] == rights[lines[1 + 2 * k]] for k in range(ASKED))
        self.assertEqual((lines[0], lines[1 + 2 * ASKED:]),
                         (str(ASKED), [SUMMARY_COUNT, str(right), SUMMARY_GRADE, str(grade_for(ASKED, right)), ""]))


if __name__ == "__main__":
    exit_unless_orca_is_installed()
    if os.geteuid() != 0:
        print("skipped: the exam mode's Orca test makes accounts and a setgid helper, which needs root")
        sys.exit(77)
    parser = argparse.ArgumentParser()
    for option in ("--program", "--helper", "--exam-root", "--group"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
