"""A private X desktop (Xvfb and openbox) and the built program driven in it with xdotool."""

import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

import progress
from progress import run

# The processes whose progress the waits follow: the programs under test, the window manager
# and the servers a suite starts (not the X server, which the waits' own queries keep busy).
WATCHED = []


def watch(process):
    """Adds a started process to those the waits follow; returns it."""
    WATCHED.append(process)
    return process


def wait_until(predicate, what, processes=None):
    """Polls `predicate` until it returns a true value, which is returned; fails when the
    watched processes (or the given ones) stop making progress first."""
    return progress.wait_until(predicate, what, progress.Progress(lambda: processes or WATCHED))


def wait(process, what="the program to end"):
    """A started program's exit status, waited for while it makes progress."""
    return progress.wait(process, what)


def end(process):
    """Asks a process to end, and kills it if it stops making progress without ending."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        progress.wait(process, "a process asked to end")
    except progress.Hung:
        pass


class Desktop:
    """Xvfb on a free display, with openbox for activation and the close box."""

    def __init__(self, size="1024x768"):
        read_end, write_end = os.pipe()
        # No autorepeat (-r): on a busy machine xdotool may be held up between a key's press
        # and its release past the repeat delay, and one key would then count as several.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp", "-r"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            try:
                progress.wait_until(lambda: select.select([pipe], [], [], 0)[0] or self.xvfb.poll() is not None,
                                    "Xvfb to tell its display", progress.Progress([self.xvfb]))
            except progress.Hung:
                pass
            ready, _, _ = select.select([pipe], [], [], 0)
            number = pipe.readline().strip() if ready else ""
        if not number:
            self.xvfb.kill()
            raise RuntimeError("Xvfb did not start in time")
        self.env = dict(os.environ, DISPLAY=f":{number}")
        self.env.pop("QT_QPA_PLATFORM", None)
        self.wm = None
        wait_until(self.window_manager_up, "the window manager")

    def window_manager_up(self):
        """Whether openbox runs and has started; starts it when it is not running. While
        many X servers start at once, one that has told its display may still refuse the
        first connection for a moment (another server trying the same number as it goes):
        openbox then gives up, and is started again."""
        if self.wm is None or self.wm.poll() is not None:
            self.wm = watch(subprocess.Popen(["openbox"], env=self.env,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            return False
        # Openbox lists the windows it manages last as it starts: a window mapped before then
        # may never be managed (nor shown).
        return "_NET_CLIENT_LIST(WINDOW)" in self.run_output(["xprop", "-root", "_NET_CLIENT_LIST"])

    def run_output(self, command):
        return run(command, env=self.env, capture_output=True, text=True).stdout

    def xdotool(self, *args):
        run(["xdotool", *args], env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def visible_windows(self, title, pid=None):
        command = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid is not None:
            command += ["--pid", str(pid)]
        command += ["--name", f"^{title}$"]
        return [line for line in self.run_output(command).split() if line]

    def screenshot(self, path):
        run(["import", "-window", "root", path], env=self.env, check=True)

    def pixels(self, left, top, width, height):
        """The screen's RGB bytes in a rectangle, row by row."""
        return run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "-depth", "8", "rgb:-"],
                   env=self.env, check=True, capture_output=True).stdout

    def window_rectangle(self, window):
        """A window's client area on the screen: left, top, width, height. (xdotool's own
        getwindowgeometry counts the window manager's frame twice.)"""
        values = {}
        for line in self.run_output(["xwininfo", "-id", window]).splitlines():
            name, _, value = line.strip().partition(":")
            values[name] = value.strip()
        return tuple(int(values[name]) for name in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def wait_drawn(self, window):
        """Waits until a window shows more than one colour and holds still: drawn, and
        not being drawn any more."""
        rectangle = self.window_rectangle(window)
        previous = [None]

        def still():
            now = self.pixels(*rectangle)
            drawn = now == previous[0] and len(set(now[i:i + 3] for i in range(0, len(now), 3))) > 1
            previous[0] = now
            return drawn
        wait_until(still, "the window to be drawn")

    def close(self):
        for process in (self.wm, self.xvfb):
            end(process)


_PLACES = {}


def designed_place(control):
    """Where the design puts a control of the main window: left, top, width, height in
    the client area. Read once from the program that ZNANIMETR_FORM1_PLACES names, which
    the build makes and CTest passes."""
    if not _PLACES:
        program = os.environ.get("ZNANIMETR_FORM1_PLACES")
        if not program:
            raise AssertionError("ZNANIMETR_FORM1_PLACES does not name the program that prints the places")
        output = run([program], capture_output=True, text=True, check=True).stdout
        for line in output.splitlines():
            name, *numbers = line.split()
            _PLACES[name] = tuple(int(number) for number in numbers)
    return _PLACES[control]


def centre_of(control):
    """The middle of a control's designed place, in the client area."""
    left, top, width, height = designed_place(control)
    return left + width // 2, top + height // 2


def bare_area():
    """A point of the client area where no control is: just below Label1."""
    left, top, width, height = designed_place("Label1")
    return left + width // 2, top + height + 7


class Program:
    """The built program with `arguments` and the variables `env` added to the desktop's,
    started in `folder` or a fresh folder of its own."""

    MAIN_TITLE = "Знаниметр"
    INPUT_TITLE = "Ввод данных"
    CONFIRM_TITLE = "Confirm"

    def __init__(self, desktop, executable, shots, scenario, files=None, arguments=(), folder=None, env=None):
        self.desktop = desktop
        self.shots = shots
        self.scenario = scenario
        self.own_folder = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="znanimetr-e2e-")
        for name, data in (files or {}).items():
            self.write(name, data)
        self.given = set(os.listdir(self.folder))
        self.error_title = os.path.basename(executable).split(".")[0]
        self.process = watch(subprocess.Popen([executable, *arguments], cwd=self.folder,
                                              env=dict(desktop.env, **(env or {})),
                                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
        try:
            self.main = self.wait_window(self.MAIN_TITLE)
        except AssertionError as error:
            status = self.process.poll()
            self.process.kill()
            told = self.process.communicate()[1].decode("utf-8", "replace")
            raise AssertionError(f"{error}; the program {'ran on' if status is None else f'ended with {status}'}, "
                                 f"its standard error: {told!r}") from None

    def write(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as file:
            file.write(data)

    def path(self, name):
        return os.path.join(self.folder, name)

    def wait_window(self, title):
        return wait_until(lambda: self.desktop.visible_windows(title, self.process.pid),
                          f'the window "{title}"')[0]

    def wait_gone(self, title):
        wait_until(lambda: not self.desktop.visible_windows(title, self.process.pid),
                   f'the window "{title}" to go')

    def shot(self, stage):
        os.makedirs(self.shots, exist_ok=True)
        self.desktop.screenshot(os.path.join(self.shots, f"{self.scenario}-{stage}.png"))

    def answer_input(self, text, main_follows=True):
        """Types into the input box that is up and presses Enter; then, unless another
        dialog follows, waits for the main window to have the keyboard again."""
        window = self.wait_window(self.INPUT_TITLE)
        self.desktop.xdotool("windowactivate", "--sync", window)
        if text:
            self.desktop.xdotool("type", "--delay", "5", text)
        self.desktop.xdotool("key", "Return")
        self.wait_gone(self.INPUT_TITLE)
        if main_follows:
            self.wait_active_main()

    def wait_active_main(self):
        """Waits until the main window has the keyboard again, as after a dialog closes."""
        wait_until(lambda: self.desktop.run_output(["xdotool", "getactivewindow"]).strip() == self.main,
                   "the main window to be active")

    def client_origin(self):
        """Where the main window's client area starts on the screen."""
        left, top, _, _ = self.desktop.window_rectangle(self.main)
        return left, top

    def click(self, x, y, repeat=1):
        """A left click at a point of the window's client area."""
        left, top = self.client_origin()
        # No --sync: it waits for a motion that never comes when the pointer is there already.
        self.desktop.xdotool("mousemove", str(left + x), str(top + y))
        self.desktop.xdotool("click", "--repeat", str(repeat), "--delay", "80", "1")

    def pixels(self, control):
        """The screen's RGB bytes where the design puts `control`."""
        left, top = self.client_origin()
        x, y, width, height = designed_place(control)
        return self.desktop.pixels(left + x, top + y, width, height)

    def has_ink(self, control):
        """Whether more than one colour shows where `control` is: something is painted on
        it, not only its background."""
        data = self.pixels(control)
        return len({data[i:i + 3] for i in range(0, len(data), 3)}) > 1

    def wait_painted(self, control):
        """Waits until something is painted on `control`, such as a label's text."""
        wait_until(lambda: self.has_ink(control), f"{control} to be painted")

    def load(self, test_name, person, main_follows=True):
        """Names the test and the person; unless a dialog follows, waits for the count of
        right answers to be painted, which the loading click shows last. (Label6 lies
        clear of the dialogs, which leave stale pixels until the window repaints.)"""
        self.answer_input(test_name)
        self.click_next()
        self.answer_input(person, main_follows)
        if main_follows:
            self.wait_painted("Label6")

    def click_next(self):
        self.click(*centre_of("Button1"))

    def choose(self, position):
        """Clicks the radio button beside the answer at display position 1..4."""
        self.click(*centre_of(f"RadioButton{position}"))

    def answer(self, *positions):
        """Answers one question per position: its radio button, then "Дальше"; each
        time waits until the question's place shows something else."""
        for position in positions:
            self.choose(position)
            before = self.pixels("Label1")
            self.click_next()
            wait_until(lambda: self.pixels("Label1") != before, "the window to go on")

    def key(self, *keys):
        self.desktop.xdotool("key", *keys)

    def finish(self, name=None):
        """Confirms the end of the quiz, waits for the program to end well and returns the
        bytes of the results file `name`; without a name, of the one file it made."""
        try:
            self.wait_window(self.CONFIRM_TITLE)
        except AssertionError:
            self.shot("no-end")
            raise
        self.key("Return")
        status = self.wait_exit()
        if status != 0:
            raise AssertionError(f"the program ended with status {status}")
        if name is None:
            made = set(os.listdir(self.folder)) - self.given
            if len(made) != 1:
                raise AssertionError(f"not one results file but {sorted(made)}")
            name = made.pop()
        with open(self.path(name), "rb") as results:
            return results.read()

    def wait_exit(self):
        return wait(self.process)

    def stop(self):
        end(self.process)
        self.process.stderr.close()
        if self.own_folder:
            shutil.rmtree(self.folder, ignore_errors=True)


def run_suite(suite_globals, *options):
    """Runs the calling file's tests in one desktop: its ARGS are --program, --shots and the
    given options, all required; its DESKTOP ends with the run; exits with the run's status."""
    parser = argparse.ArgumentParser()
    for option in ("--program", "--shots", *options):
        parser.add_argument(option, required=True)
    suite_globals["ARGS"], rest = parser.parse_known_args()
    desktop = suite_globals["DESKTOP"] = Desktop()
    try:
        result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    finally:
        desktop.close()
    sys.exit(0 if result.wasSuccessful() else 1)
