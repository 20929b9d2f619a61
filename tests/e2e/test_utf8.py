"""End-to-end: a test saved in UTF-8 looks in the real window exactly as the same test saved
in Windows-1251, and its results file holds the texts in Windows-1251."""

import os
import subprocess
import unittest

import progress
from desktop import Program, designed_place, run_suite, wait_until
from test_program import SUMMARY_COUNT, SUMMARY_GRADE, test_file

ARGS = None
DESKTOP = None

# Both blocks alike, so the question on screen is the same whichever is drawn.
BLOCK = ["Столица России — «Ёлкино» или №1?", "Москва", "Санкт-Петербург", "Новосибирск", "Казань"]


def answer_areas():
    """Label2..Label5 (the answers' labels) cut to the height of the lowest of them, so
    that the four compare alike: x, y, width, height in the client area."""
    places = [designed_place(f"Label{n}") for n in range(2, 6)]
    height = min(place[3] for place in places)
    return [place[:3] + (height,) for place in places]


class Utf8TestInTheWindow(unittest.TestCase):
    def start(self, name, data):
        program = Program(DESKTOP, ARGS.program, ARGS.shots, name, {"test.txt": data})
        self.addCleanup(program.stop)
        program.load("test.txt", "Ivanova Olga")
        return program

    def painted(self, program):
        """The question's pixels and the answers' pixels (in no order: they are shuffled)."""
        os.makedirs(ARGS.shots, exist_ok=True)
        shot = os.path.join(ARGS.shots, f"{program.scenario}-question.png")
        DESKTOP.screenshot(shot)
        left, top = program.client_origin()

        def pixels(area):
            x, y, width, height = area
            return progress.run(["convert", shot, "-crop", f"{width}x{height}+{left + x}+{top + y}",
                                   "+repage", "rgb:-"], capture_output=True, check=True).stdout

        return pixels(designed_place("Label1")), sorted(pixels(area) for area in answer_areas())

    def test_utf8_test_looks_as_windows_1251_and_logs_windows_1251(self):
        reference = self.start("utf8-reference-cp1251", test_file(2, 1, [BLOCK, BLOCK], encoding="cp1251"))
        previous = [None]

        def steady():
            now = self.painted(reference)
            settled = now == previous[0] and len(set(now[0])) > 1
            previous[0] = now
            return now if settled else None

        expected = wait_until(steady, "the Windows-1251 test's question to be painted")
        reference.stop()

        program = self.start("utf8", test_file(2, 1, [BLOCK, BLOCK], encoding="utf-8"))
        wait_until(lambda: self.painted(program) == expected,
                   "the UTF-8 test's question to look as the Windows-1251 one's")

        program.choose(1)
        program.click_next()
        program.wait_window(Program.CONFIRM_TITLE)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0)
        with open(program.path("Ivanova Olga"), "rb") as results:
            data = results.read()
        texts = data.decode("cp1251").split("\r\n")
        self.assertEqual(texts[:2], ["1", BLOCK[0]])
        self.assertIn(texts[2], BLOCK[1:])
        right = int(texts[2] == BLOCK[1])
        self.assertEqual(texts[3:], [SUMMARY_COUNT, str(right), SUMMARY_GRADE, str(3 if right else 1), ""])


if __name__ == "__main__":
    run_suite(globals())
