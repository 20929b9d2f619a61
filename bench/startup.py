#!/usr/bin/env python3
"""Start-up figures: time from starting a program to its windows being shown, and its peak
memory, for znanimetr against bare Qt 6 programs, in one Xvfb with openbox.

The yardstick is a bare Qt program that shows one window and over it an input box with a
line of text, as znanimetr shows its window and asks for the test's name; the figures are
the medians of the ratios of runs made one right after the other. For context, the same
for a bare program with only an empty window, and with one label on it.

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
    """Seconds until the window titled `title` is shown, and the peak resident memory in KiB."""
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
            "znanimetr": ([args.znanimetr], "Ввод данных"),
            "input box": ([args.bare, "--input-box"], "Input box"),
            "bare": ([args.bare], "Bare Qt window"),
            "bare+label": ([args.bare, "--label"], "Bare Qt window"),
        }
        results = {name: [] for name in programs}
        for _ in range(args.runs):  # in turn, so all meet the same machine
            for name, (command, title) in programs.items():
                results[name].append(measure(desktop, command, title, folder))
    finally:
        desktop.close()

    for name, runs in results.items():
        print(f"{name:11s} shown after {statistics.median(t for t, _ in runs) * 1000:7.1f} ms,"
              f" peak memory {statistics.median(m for _, m in runs) / 1024:6.1f} MiB"
              f" (medians of {args.runs})")
    for yardstick in ("input box", "bare", "bare+label"):
        pairs = list(zip(results["znanimetr"], results[yardstick]))
        time_ratio = statistics.median(z[0] / y[0] for z, y in pairs)
        memory_ratio = statistics.median(z[1] / y[1] for z, y in pairs)
        print(f"znanimetr / {yardstick:10s}: time {time_ratio:.2f}, memory {memory_ratio:.2f}"
              f" (medians of paired ratios)")


if __name__ == "__main__":
    main()
