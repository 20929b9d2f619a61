"""End-to-end tests on Qt's other platforms: the quiz and both teacher's windows start and run
under offscreen and minimal, and the quiz's window comes up under a Wayland compositor
(weston's headless backend), with the parts for X11 off."""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import progress
from desktop import wait_until, watch
from test_program import WHOLE_TEST, test_file

ARGS = None

# The form's colour, which fills the bare area of the main window.
FORM_COLOUR = bytes.fromhex("a6caf0")


class Started:
    """The program started with `arguments` and `env` in a fresh folder, its input log and its
    standard error kept there."""

    def __init__(self, test, arguments, env):
        self.folder = tempfile.mkdtemp(prefix="znanimetr-platform-")
        test.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        with open(os.path.join(self.folder, "test.txt"), "wb") as file:
            file.write(test_file(6, 3, WHOLE_TEST))
        self.log = os.path.join(self.folder, "input.log")
        self.errors = open(os.path.join(self.folder, "stderr"), "w+b")
        test.addCleanup(self.errors.close)
        env = {name: value for name, value in env.items() if value is not None}
        self.process = watch(subprocess.Popen([ARGS.program, *arguments], cwd=self.folder, stdout=subprocess.DEVNULL,
                                              stderr=self.errors, env=dict(env, ZNANIMETR_INPUT_LOG=self.log)))
        test.addCleanup(self.kill)

    def logged(self):
        try:
            with open(self.log, encoding="utf-8") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def stderr(self):
        self.errors.seek(0)
        return self.errors.read().decode("utf-8", "replace")

    def running_then_stopped(self, seconds):
        """Whether the program still runs after `seconds`; then ends it as a desktop's logout
        does (SIGTERM) and returns its exit status: the quiz's event loop answers it, a
        teacher's window ends at once, killed by it."""
        time.sleep(seconds)
        if self.process.poll() is not None:
            raise AssertionError(f"ended by itself with status {self.process.returncode}:\n{self.stderr()}")
        self.process.send_signal(signal.SIGTERM)
        return progress.wait(self.process, "SIGTERM to end it")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def without_display(**variables):
    """The environment of a session with no X display (and no Wayland one unless given)."""
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(variables)
    return env


class PlatformsTest(unittest.TestCase):
    def test_1_every_window_starts_without_x11(self):
        commands = {
            "the quiz": [],
            "the check window's chooser": ["--check-window"],
            "the check window": ["--check-window", "test.txt"],
            "the journal window's chooser": ["--journal-window"],
        }
        for platform in ("offscreen", "minimal"):
            for name, arguments in commands.items():
                with self.subTest(platform=platform, window=name):
                    started = Started(self, arguments, without_display(QT_QPA_PLATFORM=platform))
                    if not arguments:
                        # The quiz's window became active and asked for the test.
                        wait_until(lambda: "dialog QDialog shown" in started.logged(), "the first prompt")
                    ended = 0 if not arguments else -signal.SIGTERM
                    self.assertEqual(started.running_then_stopped(1.5), ended, started.stderr())
                    log = started.logged()
                    self.assertIn(f"log started, platform {platform}\n", log)
                    self.assertNotIn(" x11 ", log)

    def test_2_the_window_comes_up_under_wayland(self):
        if not shutil.which("weston"):
            self.skipTest("weston is not installed")
        runtime = tempfile.mkdtemp(prefix="znanimetr-wayland-")
        self.addCleanup(shutil.rmtree, runtime, ignore_errors=True)
        os.chmod(runtime, 0o700)
        env = without_display(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="znanimetr-test")
        # Software drawing, and --debug for the screenshot protocol.
        weston = watch(subprocess.Popen(["weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
                                   "--width=1024", "--height=768", "--idle-time=0", "--socket=znanimetr-test"],
                                        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        def stop_weston():
            weston.terminate()
            progress.wait(weston)
        self.addCleanup(stop_weston)
        wait_until(lambda: os.path.exists(os.path.join(runtime, "znanimetr-test.lock")), "weston")

        wayland = dict(env, QT_QPA_PLATFORM="wayland")
        if "LSAN_OPTIONS" in wayland:
            # The leaks of Qt's Wayland plugin and of Mesa are known by the libraries deep in
            # their stacks.
            wayland["LSAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        started = Started(self, ["test.txt"], wayland)
        shots = tempfile.mkdtemp(dir=runtime)

        def window_drawn():
            for old in glob.glob(os.path.join(shots, "*.png")):
                os.remove(old)
            progress.run(["weston-screenshooter"], cwd=shots, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            taken = glob.glob(os.path.join(shots, "*.png"))
            if not taken:
                return None
            pixels = progress.run(["convert", taken[0], "-depth", "8", "rgb:-"], capture_output=True,
                                  check=True).stdout
            # The window's bare area: most of its 702 x 546 client area is the form's colour.
            count = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] == FORM_COLOUR)
            return taken[0] if count > 600 * 400 else None
        shot = wait_until(window_drawn, "the window to be drawn")
        os.makedirs(ARGS.shots, exist_ok=True)
        shutil.copy(shot, os.path.join(ARGS.shots, "wayland-window.png"))
        self.assertEqual(started.running_then_stopped(0.5), 0, started.stderr())
        log = started.logged()
        self.assertIn("log started, platform wayland\n", log)
        self.assertNotIn(" x11 ", log)
        self.assertNotIn("xcb", started.stderr())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--shots", required=True)
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
