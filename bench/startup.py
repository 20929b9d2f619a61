#!/usr/bin/env python3
"""Start-up figures: time from starting a program to its window being shown, and its peak
memory, for znanimetr and for a bare Qt 6 program showing one empty window (and, to tell
what text alone costs, the same with one label), in one Xvfb.

    python3 bench/startup.py build/znanimetr build/bench/bare_qt_window [--runs N]
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop  # noqa: E402


def window_shown(desktop, pid, title):
    result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                             "--name", f"^{title}$"], env=desktop.env, capture_output=True)
    return bool(result.stdout.strip())


def measure(desktop, command, title, folder):
    """Seconds until the window is shown, and the peak resident memory in KiB."""
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=folder, env=desktop.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not window_shown(desktop, process.pid, title):
        if time.monotonic() - start > 20:
            process.kill()
            raise RuntimeError(f"{command[0]} showed no window")
    elapsed = time.monotonic() - start
    time.sleep(0.3)  # let it settle, so the peak includes what start-up leaves behind
    process.send_signal(signal.SIGTERM)
    _, _, usage = os.wait4(process.pid, 0)
    return elapsed, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("znanimetr")
    parser.add_argument("bare")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    args.znanimetr, args.bare = os.path.abspath(args.znanimetr), os.path.abspath(args.bare)

    desktop = Desktop()
    folder = tempfile.mkdtemp(prefix="znanimetr-startup-")
    try:
        programs = {
            "znanimetr": ([args.znanimetr], "Знаниметр"),
            "bare": ([args.bare], "Bare Qt window"),
            "bare+label": ([args.bare, "--label"], "Bare Qt window"),
        }
        results = {name: [] for name in programs}
        for _ in range(args.runs):  # in turn, so all meet the same machine
            for name, (command, title) in programs.items():
                results[name].append(measure(desktop, command, title, folder))
    finally:
        desktop.close()

    medians = {}
    for name, runs in results.items():
        medians[name] = (statistics.median(t for t, _ in runs), statistics.median(m for _, m in runs))
        print(f"{name:11s} window shown after {medians[name][0] * 1000:7.1f} ms (median of {args.runs}),"
              f" peak memory {medians[name][1] / 1024:6.1f} MiB")
    for yardstick in ("bare", "bare+label"):
        print(f"ratio to {yardstick}: time {medians['znanimetr'][0] / medians[yardstick][0]:.2f},"
              f" memory {medians['znanimetr'][1] / medians[yardstick][1]:.2f}")


if __name__ == "__main__":
    main()
