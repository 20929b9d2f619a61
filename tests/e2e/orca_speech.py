"""A blind pupil's side of a suite: Debian's Orca on the suite's accessibility bus, in Russian,
its speech logged line by line (run_orca.py), and a whole quiz taken by keys, checked against
what Orca says after each key. Without Orca a suite says why and ends with status 77, which
ctest counts as skipped."""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import progress
from desktop import wait_until, watch
from screen_reader import ScreenReader
from test_accessible import as_shown
from test_program import grade_for
from test_teacher_windows import russian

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


def exit_unless_orca_is_installed():
    try:
        import orca  # noqa: F401 (only whether the system's Python has it)
    except ImportError:
        print("skipped: Debian's orca is not installed (scripts/setup.sh test installs it)")
        sys.exit(77)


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


class Listening:
    """What a suite heard by Orca holds: the accessibility bus (`reader`), a Russian desktop
    session over `desktop_env` (`env`, its locale compiled in a folder of its own) and Orca."""

    def __init__(self, desktop_env):
        self.reader = ScreenReader()
        self.locales = tempfile.mkdtemp(prefix="znanimetr-e2e-locales-")
        progress.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(self.locales, "ru_RU.UTF-8")],
                     check=True)
        self.env = russian(desktop_env, self.locales)
        self.orca = Orca(self.env)

    def close(self):
        self.orca.close()
        self.reader.close()
        shutil.rmtree(self.locales, True)


def bare(utterance):
    """An utterance without the full stop Orca puts after a name."""
    return utterance.strip().rstrip(".")


def answers_on_screen(test, reader, program, question):
    """The names of the question's answers from top to bottom, as the tree shows them now
    (read once: polling the tree keeps the program busy, so it would never count as hung)."""
    application = reader.application(program.process.pid)
    radios = [(node.queryComponent().getExtents(reader.pyatspi.DESKTOP_COORDS).y, name)
              for role, name, node in reader.showing(application) if role == "radio button"]
    names = [name for _, name in sorted(radios)]
    test.assertCountEqual(names, [as_shown(answer) for answer in question[1:]])
    return names


def hear_whole_quiz(test, listening, program, quiz, asked, test_name, person):
    """Takes the quiz `quiz` (`asked` of its questions asked) by keys, the test named
    `test_name` and the person `person`, up to the grade, as a pupil who cannot see the screen:
    Orca must tell each prompt before it is typed into; after each Enter, the next question
    before its first answer and «1 из 4», the count when it changed; the hint after Enter with
    nothing chosen; the grade. Answers right, wrong, right...; tells on standard error how long
    after Enter each question was spoken, and returns how many answers were right."""
    orca = listening.orca
    questions = {as_shown(block[0]): [as_shown(a) for a in block[1:]] for block in quiz}
    speakers = [orca.process, program.process]
    mark = 0

    def told(text, what):
        wait_until(lambda: any(text in line for line in orca.said()[mark:]), what, speakers)
    # Each prompt is typed into once it has been told, as a pupil who cannot see it waits to.
    told("Введите название теста", "the test's prompt")
    program.answer_input(test_name)
    mark = len(orca.said())
    program.key("Return")
    told("Введите фамилию и имя", "the name's prompt")
    mark = len(orca.said())
    program.answer_input(person)
    right = 0
    delays = []
    for number in range(1, asked + 1):
        def heard():
            said = [bare(line) for line in orca.said()[mark:]]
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
            delays.append(orca.when_said(mark + headline) - pressed)
        block = next(b for b in quiz if as_shown(b[0]) == question)
        test.assertEqual(said[first], answers_on_screen(test, listening.reader, program, block)[0], said)
        counts = re.findall(r"Правильных ответов: [0-9]+", " ".join(said))
        if number == 1:
            test.assertTrue(any(f"Всего будет задано {asked} вопросов из {len(quiz)}" in line for line in said),
                            said)
            test.assertEqual(counts, [], said)
        else:
            # The count is told once, when it has changed.
            test.assertEqual(counts, [f"Правильных ответов: {right}"] if changed else [], said)
        # Enter with nothing chosen tells what to do; the first question gets it twice.
        for _ in range(2 if number == 1 else 1 if number == 2 else 0):
            mark = len(orca.said())
            program.key("Return")
            told(HINT, "the hint")
        names = answers_on_screen(test, listening.reader, program, block)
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
        mark = len(orca.said())
        program.key(str(place + 1))
        chosen = names[place]

        def told_chosen():
            said = [bare(line) for line in orca.said()[mark:]]
            return chosen in said and any(line.startswith("выбрано") for line in said[said.index(chosen):])
        wait_until(told_chosen, f"«{chosen}» told chosen", speakers)
        mark = len(orca.said())
        pressed = time.time()
        program.key("Return")
    grade = f"Ваша оценка: {grade_for(asked, right)}"
    told(grade, "the grade")
    print(f"the next question spoken {statistics.median(delays) * 1000:.0f} ms after Enter (median of "
          f"{len(delays)}; from {min(delays) * 1000:.0f} to {max(delays) * 1000:.0f} ms)", file=sys.stderr)
    return right
