"""End-to-end tests at the edges of a real desktop: input made at once after a prompt, while
the program or the window manager lags; two programs on one folder; a retake; special files; the
display going away; the windowed controls over a label; the error box's caption."""

import os
import signal
import socket
import subprocess
import unittest

import progress
from desktop import Desktop, Program, bare_area, centre_of, run_suite, wait_until
from test_program import SUMMARY_COUNT, SUMMARY_GRADE, grade_for, test_file

ARGS = None
DESKTOP = None

# Each question's four answers are one text, so that a results file tells whether an answer
# was logged for its own question, whatever the shuffle put where.
SAME_ANSWERS = [[f"Вопрос {i}"] + [f"Ответ на вопрос {i}"] * 4 for i in range(1, 6)]
ANSWER_OF = {block[0]: block[1] for block in SAME_ANSWERS}



def remove_log(path):
    """The input log is made new: one left by an earlier run is taken away first."""
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def results_shape(data):
    """What a results file of SAME_ANSWERS says beyond the random draw: the count asked,
    whether each logged answer belongs to its question, the summary's form."""
    assert data.endswith(b"\r\n"), data[-10:]
    lines = [line.decode("cp1251") for line in data[:-2].split(b"\r\n")]
    asked = int(lines[0])
    pairs = list(zip(lines[1:1 + 2 * asked:2], lines[2:2 + 2 * asked:2]))
    summary = lines[1 + 2 * asked:]
    right = int(summary[1])
    assert summary[3] == str(grade_for(asked, right)), summary
    return asked, [answer == ANSWER_OF[question] for question, answer in pairs], [summary[0], summary[2]]


class EdgesTest(unittest.TestCase):
    def start(self, files=None, folder=None, desktop=None, env=None):
        program = Program(desktop or DESKTOP, ARGS.program, ARGS.shots, self.id().split(".")[-1],
                          files, folder=folder, env=env)
        self.addCleanup(program.stop)
        return program

    def burst(self, program, actions, lagging):
        """Sends every action in one xdotool command, with no pause between; while `lagging`
        (the program or the window manager), when given, is stopped, so that all of them are
        queued before it runs on: xdotool ends only when the X server has taken them all."""
        left, top = program.client_origin()
        command = []
        for action in actions:
            if action == "Return":
                command += ["key", "Return"]
            else:
                command += ["mousemove", str(left + action[0]), str(top + action[1]), "click", "1"]
        if lagging is None:
            program.desktop.xdotool(*command)
            return
        lagging.send_signal(signal.SIGSTOP)
        try:
            program.desktop.xdotool(*command)
        finally:
            lagging.send_signal(signal.SIGCONT)

    def open_prompt_for_name(self, program):
        program.answer_input("test.txt")
        program.click_next()
        window = program.wait_window(Program.INPUT_TITLE)
        program.desktop.xdotool("windowactivate", "--sync", window)
        program.desktop.xdotool("type", "--delay", "5", "Petrov")

    def wait_error_box(self, program):
        program.wait_window(program.error_title)
        program.key("Return")
        program.wait_gone(program.error_title)

    def test_1_a_quiz_answered_at_once_gives_what_one_answered_slowly_gives(self):
        positions = (3, 1, 4, 2)
        slow = self.start({"test.txt": test_file(5, 4, SAME_ANSWERS)})
        self.open_prompt_for_name(slow)
        slow.key("Return")
        slow.wait_gone(Program.INPUT_TITLE)
        slow.wait_active_main()
        slow.wait_painted("Label6")  # the loading click is over
        slow.answer(*positions)  # each advance seen on the screen before the next answer
        expected = results_shape(slow.finish("Petrov"))
        self.assertEqual(expected, (4, [True] * 4, [SUMMARY_COUNT, SUMMARY_GRADE]))

        def radio(position):
            return centre_of(f"RadioButton{position}")

        everything = ["Return"] + [point for p in positions for point in (radio(p), centre_of("Button1"))]
        # While the window manager is stopped the X server queues the pointer's events and
        # then reports them all where the pointer has gone: only the first click is known.
        first_question = ["Return", radio(positions[0]), centre_of("Button1")]
        cases = {
            "nothing lags": (everything, lambda program: None),
            "the program lags": (everything, lambda program: program.process),
            "the window manager lags": (first_question, lambda program: DESKTOP.wm),
        }
        os.makedirs(ARGS.shots, exist_ok=True)
        for name, (actions, lagging) in cases.items():
            with self.subTest(name):
                log = os.path.join(ARGS.shots, f"at-once-{name.replace(' ', '-')}.log")
                remove_log(log)
                fast = self.start({"test.txt": test_file(5, 4, SAME_ANSWERS)}, env={"ZNANIMETR_INPUT_LOG": log})
                self.open_prompt_for_name(fast)
                self.burst(fast, actions, lagging(fast))
                if actions is first_question:
                    fast.wait_active_main()
                    fast.answer(*positions[1:])
                self.assertEqual(results_shape(fast.finish("Petrov")), expected)

    def test_1_clicks_at_once_after_a_russian_name_all_count(self):
        # xdotool types each Cyrillic letter on a spare key that it maps for the letter and
        # maps back, so the name brings a burst of keymap changes; the window manager, which
        # grabs its keys again after each, lags, and the clicks made at once meanwhile are
        # reported late. (The letters too may come out wrong or not at all when the program
        # reads the keymap after it has changed again: any X client does; so the results
        # file is the one the quiz made, whatever name it got.)
        positions = (3, 1, 4, 2)
        os.makedirs(ARGS.shots, exist_ok=True)
        for run in range(3):
            with self.subTest(run=run):
                # What went where, should a click be lost.
                log = os.path.join(ARGS.shots, f"russian-name-{run}.log")
                remove_log(log)
                program = self.start({"test.txt": test_file(5, 4, SAME_ANSWERS)}, env={"ZNANIMETR_INPUT_LOG": log})
                program.answer_input("test.txt")
                program.click_next()
                window = program.wait_window(Program.INPUT_TITLE)
                program.desktop.xdotool("windowactivate", "--sync", window)
                program.desktop.xdotool("type", "--delay", "5", "Быстрый Bystry")
                program.key("Return")
                for position in positions:
                    program.choose(position)
                    program.click_next()
                self.assertEqual(results_shape(program.finish()), (4, [True] * 4, [SUMMARY_COUNT, SUMMARY_GRADE]))

    def test_1_no_control_keeps_the_focus_after_the_key_that_loads(self):
        for key in ("Return", "space"):
            with self.subTest(key):
                program = self.start({"test.txt": test_file(2, 1, SAME_ANSWERS[:2])})
                program.answer_input("test.txt")
                program.key(key)  # Button1 has the focus at start
                program.answer_input("Petrov")
                program.wait_painted("Label6")  # the loading click is over
                program.key("space")  # no control has the focus: nothing is chosen
                program.click(*bare_area())
                data = program.finish("Petrov")
                self.assertEqual(data.split(b"\r\n")[2], b"", data)

    def test_3_the_name_of_the_open_test_is_refused_and_both_stay(self):
        test = test_file(3, 2, SAME_ANSWERS[:3])
        program = self.start({"test.txt": test})
        program.load("test.txt", "test.txt", main_follows=False)
        self.wait_error_box(program)
        with open(program.path("test.txt"), "rb") as file:
            self.assertEqual(file.read(), test)
        program.wait_active_main()
        program.click_next()  # loading starts again from the beginning
        program.answer_input("Petrov", main_follows=False)
        program.wait_active_main()
        program.answer(1, 2)
        self.assertEqual(results_shape(program.finish("Petrov"))[1], [True, True])

    def test_3_two_programs_on_one_folder_under_one_name(self):
        test = test_file(5, 4, SAME_ANSWERS)
        first = self.start({"test.txt": test})
        first.load("test.txt", "Ivanov")
        first.answer(1, 2)
        second = self.start(folder=first.folder)
        second.load("test.txt", "Ivanov", main_follows=False)
        self.wait_error_box(second)
        # The second pupil types another name and takes the test in a file of their own.
        second.wait_active_main()
        second.click_next()
        second.answer_input("Ivanova")
        second.answer(4, 3, 2, 1)
        whole = (4, [True] * 4, [SUMMARY_COUNT, SUMMARY_GRADE])
        self.assertEqual(results_shape(second.finish("Ivanova")), whole)
        first.desktop.xdotool("windowactivate", "--sync", first.main)
        first.answer(3, 4)
        self.assertEqual(results_shape(first.finish("Ivanov")), whole)
        with open(first.path("test.txt"), "rb") as file:
            self.assertEqual(file.read(), test)
        self.assertEqual(sorted(os.listdir(first.folder)), ["Ivanov", "Ivanova", "test.txt"])

    def test_3_a_retake_keeps_the_first_file_and_a_second_program_on_it_is_refused(self):
        test = test_file(5, 4, SAME_ANSWERS)
        first = self.start({"test.txt": test})
        first.load("test.txt", "Ivanov")
        first.answer(1, 2, 3, 4)
        earlier = first.finish("Ivanov")

        retake = self.start(folder=first.folder)
        retake.load("test.txt", "Ivanov")
        retake.answer(2, 3)
        with open(first.path("Ivanov.~1~"), "rb") as file:
            self.assertEqual(file.read(), earlier)
        # A second program on the name while the retake holds it: refused, nothing moved.
        second = self.start(folder=first.folder)
        second.load("test.txt", "Ivanov", main_follows=False)
        second.wait_window(second.error_title)
        second.shot("name-held-by-a-retake")
        second.key("Return")
        second.wait_gone(second.error_title)
        self.assertEqual(sorted(os.listdir(first.folder)), ["Ivanov", "Ivanov.~1~", "test.txt"])
        second.wait_active_main()
        second.click_next()
        second.answer_input("Ivanova")
        second.answer(4, 3, 2, 1)
        whole = (4, [True] * 4, [SUMMARY_COUNT, SUMMARY_GRADE])
        self.assertEqual(results_shape(second.finish("Ivanova")), whole)

        retake.desktop.xdotool("windowactivate", "--sync", retake.main)
        retake.answer(4, 1)
        self.assertEqual(results_shape(retake.finish("Ivanov")), whole)
        with open(first.path("Ivanov.~1~"), "rb") as file:
            self.assertEqual(file.read(), earlier)
        self.assertEqual(sorted(os.listdir(first.folder)), ["Ivanov", "Ivanov.~1~", "Ivanova", "test.txt"])

    def test_4_special_files_never_block_the_window(self):
        def fifo(program):
            os.mkfifo(program.path("fifo"))
            return "fifo"

        def unix_socket(program):
            server = socket.socket(socket.AF_UNIX)
            server.bind(program.path("socket"))
            self.addCleanup(server.close)
            return "socket"

        def dev_null(program):
            return "/dev/null"

        for special in (fifo, unix_socket):
            with self.subTest(f"{special.__name__} as the test"):
                program = self.start()
                program.answer_input(special(program))
                program.click_next()
                self.wait_error_box(program)
                program.wait_active_main()  # the click is over: the program goes on
                self.assertIsNone(program.process.poll())
        for special in (fifo, unix_socket, dev_null):
            with self.subTest(f"{special.__name__} as the name"):
                program = self.start({"test.txt": test_file(2, 1, SAME_ANSWERS[:2])})
                name = special(program)
                program.load("test.txt", name, main_follows=False)
                program.wait_window(program.error_title)
                program.shot("special-name")
                program.key("Return")
                program.wait_gone(program.error_title)
                program.wait_active_main()
                self.assertIsNone(program.process.poll())

    def test_5_the_display_going_away_keeps_every_logged_line(self):
        desktop = Desktop()
        self.addCleanup(desktop.close)
        program = self.start({"test.txt": test_file(5, 4, SAME_ANSWERS)}, desktop=desktop)
        program.load("test.txt", "Sidorov")
        program.answer(2, 3)  # waits until the third question is up
        desktop.xvfb.terminate()
        status = program.wait_exit()
        with open(program.path("Sidorov"), "rb") as results:
            data = results.read()
        lines = [line.decode("cp1251") for line in data.split(b"\r\n")]
        ended = f"ended with {status}, its standard error: {program.process.stderr.read()[-400:]!r}"
        self.assertEqual(lines[0], "4", ended)
        self.assertEqual(len(lines), 6, data)  # "4", two questions and answers, the last CR LF
        self.assertEqual([ANSWER_OF[q] for q in lines[1:5:2]], lines[2:5:2])

    def test_6_the_error_box_shows_its_whole_caption(self):
        program = self.start()
        program.answer_input("missing.txt")
        program.click_next()
        box = program.wait_window(program.error_title)
        runs = wait_until(lambda: title_text_runs(program.desktop, box), "the caption to be drawn")
        program.shot("error-caption")
        # The caption drawn whole has no gap as wide as a space: "zn... etr" has two.
        gaps = [after[0] - before[1] for before, after in zip(runs, runs[1:])]
        self.assertLess(max(gaps, default=0), 3, runs)


def title_text_runs(desktop, window):
    """The runs of columns that the caption's text covers in `window`'s title bar, between
    the window's icon on the left and its three buttons on the right."""
    values = {}
    for line in desktop.run_output(["xwininfo", "-id", window]).splitlines():
        name, _, value = line.strip().partition(":")
        values[name] = value.strip()
    left, top = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    width, height = int(values["Width"]), 12
    shot = os.path.join(ARGS.shots, "title-bar.png")
    os.makedirs(ARGS.shots, exist_ok=True)
    desktop.screenshot(shot)
    raw = progress.run(["convert", shot, "-crop", f"{width}x{height}+{left}+{top - 16}",
                          "-colorspace", "Gray", "-depth", "8", "gray:-"],
                       capture_output=True, check=True).stdout
    columns = [raw[x::width] for x in range(width)]
    # The bar's gradient runs from top to bottom: a column without anything drawn is the
    # commonest column.
    background = max(set(columns), key=columns.count)
    drawn = [max(abs(a - b) for a, b in zip(column, background)) > 40 for column in columns]
    runs, start = [], None
    for x, on in enumerate(drawn + [False]):
        if on and start is None:
            start = x
        elif not on and start is not None:
            runs.append((start, x))
            start = None
    return runs[1:-3]


if __name__ == "__main__":
    run_suite(globals())
