"""End-to-end tests of the keyboard-only mode with Debian's Orca: a pupil who cannot see the
screen takes a whole quiz by keys and hears each question before its answers; a pupil who
cannot aim well chooses an answer by a click on its text. Orca runs on the suite's own
desktop, in a D-Bus session of the suite's own, in Russian, its speech logged line by line
(run_orca.py). Without Orca the suite says why and ends with status 77, which ctest counts as
skipped."""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

import progress
from desktop import Program, designed_place, run_suite, wait_until, watch
from screen_reader import ScreenReader
from test_accessible import as_shown
from test_program import grade_for, test_file
from test_teacher_windows import russian

ARGS = None
DESKTOP = None

RUN_ORCA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_orca.py")
HINT = "выберите ответ: стрелки вверх и вниз или цифры 1–4"
# Each question's right answer is the first in the file.
QUIZ = [
    ["Сколько будет 2 + 2?", "Четыре", "Пять", "Три", "Двадцать два"],
    ["Столица Франции?", "Париж", "Лион", "Марсель", "Ницца"],
    ["Кто написал «Муму»?", "Тургенев", "Толстой", "Пушкин", "Гоголь"],
    ["H2O — это…", "Вода", "Соль", "Сахар", "Кислород"],
    ["Сколько дней в неделе?", "Семь", "Пять", "Шесть", "Восемь"],
    ["Сколько ног у паука?", "Восемь", "Шесть", "Четыре", "Десять"],
]
# A line of run_orca.py's log: when, and what.
UTTERANCE = re.compile(r"([0-9.]+) SPEECH OUTPUT: '(.*?)'( \{.*\})?$")
LONG_ANSWER = "Ответ, который не умещается в одну строку: " + "очень " * 20 + "длинный"


class Orca:
    """Orca on the suite's accessibility bus; `said()` is every utterance so far, in order."""

    def __init__(self, env):
        self.folder = tempfile.mkdtemp(prefix="znanimetr-e2e-orca-")
        self.spoken = os.path.join(self.folder, "spoken")
        # Speech-dispatcher, which Orca starts, in the folder's own configuration: an output
        # module that says nothing, as there is no sound card. What Orca says is its own log.
        modules = os.path.join(self.folder, "config", "speech-dispatcher", "modules")
        os.makedirs(modules)
        with open(os.path.join(modules, "..", "speechd.conf"), "w") as conf:
            conf.write('AddModule "silent" "sd_generic" "silent.conf"\nDefaultModule silent\n')
        with open(os.path.join(modules, "silent.conf"), "w") as conf:
            conf.write('GenericExecuteSynth "true"\nGenericLanguage "ru" "ru" "utf-8"\n')
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(env, HOME=self.folder, XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                   XDG_DATA_HOME=os.path.join(self.folder, "data"), XDG_CACHE_HOME=os.path.join(self.folder, "cache"),
                   XDG_RUNTIME_DIR=runtime)
        self.process = watch(subprocess.Popen([sys.executable, RUN_ORCA, os.path.join(self.folder, "prefs"),
                                               self.spoken], env=env, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))
        wait_until(lambda: self.said(), "Orca to say that it has started")

    def said(self):
        try:
            with open(self.spoken, encoding="utf-8") as log:
                lines = log.read().splitlines()
        except FileNotFoundError:
            return []
        return [match.group(2) for match in map(UTTERANCE.match, lines) if match]

    def when_said(self, index):
        """When the utterance `index` was spoken (time.time())."""
        with open(self.spoken, encoding="utf-8") as log:
            lines = [line for line in log.read().splitlines() if UTTERANCE.match(line)]
        return float(UTTERANCE.match(lines[index]).group(1))

    def close(self):
        self.process.terminate()
        try:
            progress.wait(self.process, "Orca to end")
        except progress.Hung:
            pass
        shutil.rmtree(self.folder, True)


def bare(utterance):
    """An utterance without the full stop Orca puts after a name."""
    return utterance.strip().rstrip(".")


class OrcaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reader = ScreenReader()
        cls.locales = tempfile.mkdtemp(prefix="znanimetr-e2e-locales-")
        progress.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(cls.locales, "ru_RU.UTF-8")],
                     check=True)
        cls.env = russian(DESKTOP.env, cls.locales)
        cls.orca = Orca(cls.env)

    @classmethod
    def tearDownClass(cls):
        cls.orca.close()
        cls.reader.close()
        shutil.rmtree(cls.locales, True)

    def start(self, files, arguments):
        program = Program(DESKTOP, ARGS.program, ARGS.shots, self.id().split(".")[-1], files,
                          arguments=arguments, env=self.env)
        self.addCleanup(program.stop)
        return program

    def answers_on_screen(self, program, question):
        """The names of the question's answers from top to bottom, as the tree shows them now
        (read once: polling the tree keeps the program busy, so it would never count as hung)."""
        application = self.reader.application(program.process.pid)
        radios = [(node.queryComponent().getExtents(self.reader.pyatspi.DESKTOP_COORDS).y, name)
                  for role, name, node in self.reader.showing(application) if role == "radio button"]
        names = [name for _, name in sorted(radios)]
        self.assertCountEqual(names, [as_shown(answer) for answer in question[1:]])
        return names

    def test_1_a_blind_pupil_hears_the_whole_quiz(self):
        asked = len(QUIZ) - 1
        program = self.start({"test.txt": test_file(len(QUIZ), asked, QUIZ)}, ["--accessible"])
        questions = {as_shown(block[0]): [as_shown(a) for a in block[1:]] for block in QUIZ}
        program.answer_input("test.txt")
        program.key("Return")
        mark = len(self.orca.said())
        program.answer_input("Petrov")
        speakers = [self.orca.process, program.process]
        right = 0
        delays = []
        for number in range(1, asked + 1):
            def heard():
                said = [bare(line) for line in self.orca.said()[mark:]]
                headline = [i for i, line in enumerate(said) if line.startswith(f"Вопрос № {number}: ")]
                if not headline:
                    return None
                question = said[headline[0]][len(f"Вопрос № {number}: "):]
                answers = questions.get(question, [])
                first = [i for i, line in enumerate(said) if i > headline[0] and line in answers]
                position = [i for i, line in enumerate(said) if first and i > first[0] and "1 из 4" in line]
                return (said, question, headline[0], first[0], position[0]) if position else None
            said, question, headline, first, position = wait_until(
                heard, f"question {number}, then its first answer and «1 из 4»", speakers)
            if number > 1:
                delays.append(self.orca.when_said(mark + headline) - pressed)
            block = next(b for b in QUIZ if as_shown(b[0]) == question)
            self.assertEqual(said[first], self.answers_on_screen(program, block)[0], said)
            counts = re.findall(r"Правильных ответов: [0-9]+", " ".join(said))
            if number == 1:
                self.assertTrue(any(f"Всего будет задано {asked} вопросов из {len(QUIZ)}" in line
                                    for line in said), said)
                self.assertEqual(counts, [], said)
            else:
                # The count is told once, when it has changed.
                self.assertEqual(counts, [f"Правильных ответов: {right}"] if changed else [], said)
            # Enter with nothing chosen tells what to do; the first question gets it twice.
            for _ in range(2 if number == 1 else 1 if number == 2 else 0):
                mark = len(self.orca.said())
                program.key("Return")
                wait_until(lambda: any(HINT in line for line in self.orca.said()[mark:]), "the hint", speakers)
            names = self.answers_on_screen(program, block)
            # The first answer, where the focus is; then right, wrong, right...: the count
            # changes after every other answer.
            answer = as_shown(block[1])
            if number == 1:
                place = 0
            elif number % 2 == 0:
                place = names.index(answer)
            else:
                place = next(i for i, name in enumerate(names) if name != answer)
            changed = names[place] == answer
            right += changed
            mark = len(self.orca.said())
            program.key(str(place + 1))
            chosen = names[place]

            def told_chosen():
                said = [bare(line) for line in self.orca.said()[mark:]]
                return chosen in said and any(line.startswith("выбрано") for line in said[said.index(chosen):])
            wait_until(told_chosen, f"«{chosen}» told chosen", speakers)
            mark = len(self.orca.said())
            pressed = time.time()
            program.key("Return")
        grade = f"Ваша оценка: {grade_for(asked, right)}"
        wait_until(lambda: any(grade in line for line in self.orca.said()[mark:]), "the grade", speakers)
        program.finish("Petrov")
        spoken = delays
        print(f"the next question spoken {statistics.median(spoken) * 1000:.0f} ms after Enter (median of "
              f"{len(spoken)}; from {min(spoken) * 1000:.0f} to {max(spoken) * 1000:.0f} ms)", file=sys.stderr)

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
                    names = self.answers_on_screen(program, block)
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
    try:
        import orca  # noqa: F401 (only whether the system's Python has it)
    except ImportError:
        print("skipped: Debian's orca is not installed (scripts/setup.sh test installs it)")
        sys.exit(77)
    run_suite(globals())
