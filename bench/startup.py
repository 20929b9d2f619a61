#!/usr/bin/python3
"""Start-up figures: from starting a program to its main window, and then its prompt, being
viewable on the X server, and its peak memory; znanimetr against a bare Qt 6 program that
shows a window of the same size and, from a zero timer, asks for a line of text over it.

Both run in one Xvfb of our own with openbox, in turn (A B A B ...), after a warm-up run
of each. Windows are looked for in this process every half millisecond: the window
manager's client list, each client's map state (viewable: it and its frame are mapped), its
_NET_WM_PID and _NET_WM_NAME. openbox stays connected throughout, so the server never
resets between runs. Each figure is printed as minimum, median and maximum, with the ratio
of each znanimetr run to the bare run right after it.

    /usr/bin/python3 bench/startup.py build/znanimetr build/bench/bare_qt_window [--runs N]

With --exam the second program is the exam mode's window instead, `SECOND --exam TEST CLASS`
(the tests' copy of the program and a store of the tests' helper set up beforehand):

    /usr/bin/python3 bench/startup.py build/znanimetr build/znanimetr-for-tests --exam TEST CLASS

Needs python3-xlib.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display as xdisplay, error as xerror

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop  # noqa: E402

POLL = 0.0005
TIMEOUT = 20.0
SETTLE = 0.3


class Windows:
    """The window manager's clients, looked at through one connection."""

    def __init__(self, name):
        self.display = xdisplay.Display(name)
        self.root = self.display.screen().root
        self.client_list = self.display.intern_atom("_NET_CLIENT_LIST")
        self.wm_pid = self.display.intern_atom("_NET_WM_PID")
        self.wm_name = self.display.intern_atom("_NET_WM_NAME")
        self.utf8 = self.display.intern_atom("UTF8_STRING")

    def viewable_titles(self, pid):
        """The titles of the viewable client windows of process `pid`."""
        clients = self.root.get_full_property(self.client_list, Xatom.WINDOW)
        titles = set()
        for window_id in clients.value if clients else ():
            window = self.display.create_resource_object("window", window_id)
            try:
                owner = window.get_full_property(self.wm_pid, Xatom.CARDINAL)
                if not owner or owner.value[0] != pid:
                    continue
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                name = window.get_full_property(self.wm_name, self.utf8)
            except (xerror.BadWindow, xerror.BadDrawable):
                continue  # gone since the list was read
            if name:
                titles.add(name.value.decode("utf-8", "replace"))
        return titles

    def close(self):
        self.display.close()


def run_once(desktop, windows, command, titles, folder):
    """Seconds from the start until each of `titles` is viewable, and the peak resident
    memory in KiB, SETTLE seconds after the last."""
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=folder, env=desktop.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = {}
    while len(seen) < len(titles):
        now = time.monotonic()
        if now - start > TIMEOUT:
            process.kill()
            process.wait()
            raise RuntimeError(f"{command[0]} did not show {titles}; seen {sorted(seen)}")
        for title in windows.viewable_titles(process.pid) & set(titles):
            seen.setdefault(title, now - start)
        time.sleep(POLL)
    time.sleep(SETTLE)  # so the peak includes what start-up leaves behind
    process.send_signal(signal.SIGTERM)
    _, _, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    return [seen[title] for title in titles], usage.ru_maxrss


def spread(values, unit="", scale=1.0, digits=1):
    numbers = [value * scale for value in values]
    return (f"{min(numbers):.{digits}f} / {statistics.median(numbers):.{digits}f} /"
            f" {max(numbers):.{digits}f}{unit}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("znanimetr")
    parser.add_argument("bare")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--exam", nargs=2, metavar=("TEST", "CLASS"))
    args = parser.parse_args()

    second = ([os.path.abspath(args.bare), "--exam", *args.exam], ("Знаниметр", "Ввод данных")) if args.exam \
        else ([os.path.abspath(args.bare)], ("Bare Qt window", "Input box"))
    programs = {
        "znanimetr": ([os.path.abspath(args.znanimetr)], ("Знаниметр", "Ввод данных")),
        "bare": second,
    }
    results = {name: [] for name in programs}
    desktop = Desktop()
    windows = Windows(desktop.env["DISPLAY"])
    folder = tempfile.mkdtemp(prefix="znanimetr-startup-")
    try:
        for run in range(args.runs + 1):  # the first run of each is a warm-up
            for name, (command, titles) in programs.items():
                figures = run_once(desktop, windows, command, titles, folder)
                if run:
                    results[name].append(figures)
    finally:
        windows.close()
        desktop.close()
        os.rmdir(folder)

    rows = [("main window viewable", lambda r: r[0][0], " ms", 1000, 1),
            ("prompt viewable", lambda r: r[0][1], " ms", 1000, 1),
            ("peak memory", lambda r: r[1], " MiB", 1 / 1024, 1)]
    print(f"{args.runs} runs of each, in turn; min / median / max")
    print(f"{'figure':22s} {'znanimetr':>26s} {'exam window' if args.exam else 'bare Qt':>26s} {'ratio':>20s}")
    for label, pick, unit, scale, digits in rows:
        ours = [pick(r) for r in results["znanimetr"]]
        bare = [pick(r) for r in results["bare"]]
        ratios = [a / b for a, b in zip(ours, bare)]
        print(f"{label:22s} {spread(ours, unit, scale, digits):>26s} {spread(bare, unit, scale, digits):>26s}"
              f" {spread(ratios, '', 1, 2):>20s}")


if __name__ == "__main__":
    main()
