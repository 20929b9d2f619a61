"""Stress: thirty quizzes answered at once, each on a desktop of its own, right after a
Cyrillic name, while a parallel build of the program loads the processors and the disk; none
loses an answer."""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

import desktop

import progress
from desktop import Desktop, Program
from test_desktop_edges import SAME_ANSWERS, results_shape
from test_program import SUMMARY_COUNT, SUMMARY_GRADE, test_file

ARGS = None
QUIZZES = 30


class Build:
    """The program's sources built from the start again and again (no compiler cache) in a
    folder of their own, one job a core (four at the most, so that a shared machine stays
    usable), until stopped."""

    def __init__(self, source):
        self.folder = tempfile.mkdtemp(prefix="znanimetr-load-")
        progress.run(["cmake", "-S", source, "-B", self.folder, "-DCMAKE_BUILD_TYPE=Debug",
                        "-DCMAKE_CXX_COMPILER_LAUNCHER="], check=True, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        jobs = str(min(len(os.sched_getaffinity(0)), 4))
        # A session of its own: the build's compilers end with it.
        self.process = subprocess.Popen(
            ["sh", "-c", 'while cmake --build "$0" -j "$1" --clean-first; do :; done', self.folder, jobs],
            start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Under way: the compilers are writing.
        progress.wait_until(lambda: glob.glob(os.path.join(self.folder, "**", "*.o"), recursive=True),
                            "the build's first object file", progress.Progress([self.process]))

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class StressTest(unittest.TestCase):
    maxDiff = None

    def test_thirty_quizzes_answered_at_once_under_load(self):
        build = Build(ARGS.source)
        self.addCleanup(build.stop)
        positions = (3, 1, 4, 2)
        # Every quiz asks for the name before any is given one: then all answer at once.
        # Thirty desktops start on a machine the build loads: a limit scaled for its cores.
        asked = threading.Barrier(QUIZZES, timeout=progress.scaled(270))
        outcomes = [None] * QUIZZES

        def quiz(number):
            own = program = None
            try:
                try:
                    own = Desktop()
                    program = Program(own, ARGS.program, ARGS.shots, f"stress-{number}",
                                      {"test.txt": test_file(5, 4, SAME_ANSWERS)})
                    program.answer_input("test.txt")
                    program.click_next()
                    own.xdotool("windowactivate", "--sync", program.wait_window(Program.INPUT_TITLE))
                finally:
                    # Passed once in any case, so that the others are not kept waiting.
                    asked.wait()
                # A Cyrillic name as xdotool types it (a burst of keymap changes that keeps
                # the window managers busy), then the answers clicked at once, as in the
                # fast quiz of test_desktop_edges; the Latin part makes sure of a name.
                own.xdotool("type", "--delay", "5", f"Ученик {number:02} Pupil")
                program.key("Return")
                for position in positions:
                    program.choose(position)
                    program.click_next()
                outcomes[number] = results_shape(program.finish())
            except Exception as error:  # told in the outcome; the others go on
                outcomes[number] = f"{type(error).__name__}: {error}"
            finally:
                if program:
                    program.stop()
                if own:
                    own.close()

        threads = [threading.Thread(target=quiz, args=(number,)) for number in range(QUIZZES)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(build.process.poll(), None, "the build failed: no load at the end")
        expected = (4, [True] * 4, [SUMMARY_COUNT, SUMMARY_GRADE])
        lost = {number: outcome for number, outcome in enumerate(outcomes) if outcome != expected}
        self.assertEqual(lost, {})


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--program", "--shots", "--source"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
