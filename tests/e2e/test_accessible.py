"""End-to-end tests for pupils who cannot see the screen or use a mouse: what a screen reader
gets through AT-SPI (run inside a D-Bus session of its own), the keyboard-only mode, and the
window at twice the resolution."""

import re
import time
import unittest

from desktop import Desktop, Program, bare_area, centre_of, designed_place, run_suite, wait_until
from screen_reader import ScreenReader
from test_desktop_edges import SAME_ANSWERS, results_shape
from test_program import SUMMARY_COUNT, SUMMARY_GRADE, WHOLE_TEST, stored_text, test_file

ARGS = None
DESKTOP = None


def as_shown(text):
    """A label's text as drawn: each "&" marker dropped ("&&" shows one), CR a space."""
    return re.sub(r"&(.?)", r"\1", stored_text(text)).replace("\r", " ")


class AccessibleTest(unittest.TestCase):
    def start(self, files, arguments=(), env=None):
        program = Program(DESKTOP, ARGS.program, ARGS.shots, self.id().split(".")[-1], files,
                          arguments=arguments, env=env)
        self.addCleanup(program.stop)
        return program

    def test_1_a_screen_reader_hears_each_question_and_its_answers(self):
        reader = ScreenReader()
        self.addCleanup(reader.close)
        # Always, and in the keyboard-only mode too, where the focus on the first answer is told.
        for arguments in ([], ["--accessible"]):
            with self.subTest(arguments=arguments):
                self.hear_the_quiz(reader, arguments)
                reader.events.clear()

    def hear_the_quiz(self, reader, arguments):
        blocks = WHOLE_TEST
        questions = {as_shown(block[0]): [as_shown(a) for a in block[1:]] for block in blocks}
        program = self.start({"test.txt": test_file(6, 3, blocks)}, arguments,
                             {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        application = wait_until(lambda: reader.application(program.process.pid), "the program on the bus")
        keyboard = "--accessible" in arguments
        program.answer_input("test.txt")
        program.key("Return")
        program.answer_input("Petrov")
        program.wait_painted("Label6")
        for number in range(1, 4):
            with self.subTest(question=number):
                def heard():
                    reader.pump()
                    objects = reader.showing(application)
                    headline = [name for role, name, _ in objects
                                if role == "label" and name.startswith(f"Вопрос № {number}: ")]
                    return (objects, headline[0]) if headline else None
                objects, headline = wait_until(heard, f"question {number} in the tree")
                question = headline[len(f"Вопрос № {number}: "):]
                self.assertIn(question, questions)
                answers = questions[question]
                radios = [(name, node) for role, name, node in objects if role == "radio button"]
                self.assertCountEqual([name for name, _ in radios], answers)
                top = min(radios, key=lambda radio: radio[1].queryComponent().getExtents(
                    reader.pyatspi.DESKTOP_COORDS).y)[0]
                for name, node in radios:
                    # In the keyboard-only mode a new question's first answer is headed by it.
                    self.assertEqual(reader.labelled_by(node), [headline, name] if keyboard and name == top else [name])
                labels = [name for role, name, _ in objects if role == "label" and name != headline]
                counts = [name for name in labels if re.fullmatch(r"Правильных ответов: [0-9]", name)]
                self.assertEqual(len(counts), 1, labels)
                if number == 1:
                    self.assertEqual(counts, ["Правильных ответов: 0"])
                self.assertCountEqual(set(labels) - set(counts), answers)
                self.assertIn(("push button", "Дальше"), [(role, name) for role, name, _ in objects])
                # What makes it spoken: the headline's new name; in the keyboard-only mode, the
                # focus coming to the first answer.
                wait_until(lambda: reader.pump() or any(
                    kind.endswith("accessible-name") and name == headline for kind, _, name, _ in reader.events),
                    "the new question to be told")
                if keyboard:
                    focused = [name for name, node in radios
                               if node.getState().contains(reader.pyatspi.STATE_FOCUSED)]
                    self.assertEqual(focused, [top])
                    wait_until(lambda: reader.pump() or (
                        "object:state-changed:focused", "radio button", top, 1) in reader.events,
                        "the focus on the first answer to be told")
                reader.events.clear()
                if keyboard:
                    program.key("Down", "Return")
                else:
                    program.choose(1)
                    program.click_next()
        program.finish("Petrov")

    def test_2_the_keyboard_alone_takes_the_quiz(self):
        program = self.start({"test.txt": test_file(5, 4, SAME_ANSWERS)}, ["--accessible"])
        program.answer_input("test.txt")
        program.key("Return")  # Button1 has the focus at start
        program.answer_input("Petrov")
        program.wait_painted("Label6")

        def framed(n):
            """Whether radio button n wears the focus frame: dark along its top edge."""
            data = program.pixels(f"RadioButton{n}")[:designed_place(f"RadioButton{n}")[2] * 3 * 2]
            return sum(1 for i in range(0, len(data), 3) if sum(data[i:i + 3]) < 150) > 20

        left, top = program.client_origin()

        def lightness(n):
            """How light radio button n is in a band across its middle (checked is darker)."""
            x, _, width, _ = designed_place(f"RadioButton{n}")
            _, y = centre_of(f"RadioButton{n}")
            data = DESKTOP.pixels(left + x + 3, top + y - 10, width - 6, 21)
            return sum(data) / (255 * len(data))

        def only_checked(n):
            others = [lightness(k) for k in range(1, 5) if k != n]
            return lightness(n) < min(others) - 0.01 and max(others) - min(others) < 0.01

        def none_checked():
            values = [lightness(k) for k in range(2, 5)]
            return max(values) - min(values) < 0.01

        # Up from the first answer goes round to the last; Space checks the focused one.
        steps = ((["Down"], 2), (["3"], 3), (["Up"], 4), (["space"], 1))
        for number, (keys, checked) in enumerate(steps, 1):
            with self.subTest(keys=keys):
                wait_until(lambda: framed(1) and not any(framed(k) for k in range(2, 5)),
                           "the focus frame on the first answer")
                self.assertTrue(none_checked())
                program.shot(f"keyboard-{keys[0]}")
                before = program.pixels("Label1")
                program.key(*keys)
                wait_until(lambda: only_checked(checked), f"answer {checked} to be checked")
                program.key("Return")
                if number < len(steps):
                    wait_until(lambda: program.pixels("Label1") != before, "the next question")
        results = program.finish("Petrov")
        self.assertEqual(results_shape(results), (4, [True] * 4, [SUMMARY_COUNT, SUMMARY_GRADE]))

    def test_2_enter_does_nothing_until_an_answer_is_chosen(self):
        program = self.start({"test.txt": test_file(5, 2, SAME_ANSWERS)}, ["--accessible"])
        program.answer_input("test.txt")
        program.key("Return")
        program.answer_input("Petrov")
        program.wait_painted("Label6")
        before = program.pixels("Label1")
        program.key("Return", "Return")
        time.sleep(0.3)
        self.assertEqual(program.pixels("Label1"), before)
        for _ in range(2):
            before = program.pixels("Label1")
            program.key("4", "Return")
            if _ == 0:
                wait_until(lambda: program.pixels("Label1") != before, "the next question")
        self.assertEqual(results_shape(program.finish("Petrov"))[:2], (2, [True, True]))


    def test_3_twice_the_resolution_scales_the_window_as_a_whole(self):
        desktop = Desktop("2048x1536")
        self.addCleanup(desktop.close)
        desktop.env["QT_SCALE_FACTOR"] = "2"
        program = Program(desktop, ARGS.program, ARGS.shots, "scale-2", {"test.txt": test_file(5, 3, SAME_ANSWERS)})
        self.addCleanup(program.stop)
        left, top, width, height = desktop.window_rectangle(program.main)
        self.assertEqual((width, height), (2 * 702, 2 * 546))
        program.answer_input("test.txt")
        x, y = centre_of("Button1")
        desktop.xdotool("mousemove", str(left + 2 * x), str(top + 2 * y), "click", "1")
        program.answer_input("Petrov")
        wait_until(lambda: len(set(colours(desktop, left, top, "Label6"))) > 1, "the count to be painted")
        program.shot("question")
        # Each control where the design puts it, twice as large: the button's face, the
        # labels' text and the radio buttons' circles inside their doubled places, the
        # form's colour between them.
        for control in ("Button1", "Label1", "Label2", "RadioButton1", "RadioButton4", "Label6"):
            self.assertGreater(len(set(colours(desktop, left, top, control))), 1, control)
        x, y = bare_area()
        row = desktop.pixels(left + 2 * x - 20, top + 2 * y, 40, 1)
        self.assertEqual({row[i:i + 3] for i in range(0, len(row), 3)}, {bytes.fromhex("a6caf0")})


def colours(desktop, left, top, control):
    """The colours in the doubled place of a control, as the screen shows them."""
    x, y, width, height = designed_place(control)
    data = desktop.pixels(left + 2 * x + 2, top + 2 * y + 2, 2 * width - 4, 2 * height - 4)
    return [data[i:i + 3] for i in range(0, len(data), 3)]


if __name__ == "__main__":
    run_suite(globals())
