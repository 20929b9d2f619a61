#!/usr/bin/env python3
"""Start-up figures: time from starting a program to its window being shown, and its peak
memory, for znanimetr and for a bare Qt 6 program showing one empty window, in one Xvfb.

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


def measure(desktop, executable, title, folder):
    """Seconds until the window is shown, and the peak resident memory in KiB."""
    start = time.monotonic()
    process = subprocess.Popen([executable], cwd=folder, env=desktop.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not window_shown(desktop, process.pid, title):
        if time.monotonic() - start > 20:
            process.kill()
            raise RuntimeError(f"{executable} showed no window")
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
        results = {"znanimetr": [], "bare": []}
        for _ in range(args.runs):  # alternate, so both meet the same machine
            results["znanimetr"].append(measure(desktop, args.znanimetr, "Знаниметр", folder))
            results["bare"].append(measure(desktop, args.bare, "Bare Qt window", folder))
    finally:
        desktop.close()

    medians = {}
    for name, runs in results.items():
        medians[name] = (statistics.median(t for t, _ in runs), statistics.median(m for _, m in runs))
        print(f"{name:10s} window shown after {medians[name][0] * 1000:7.1f} ms (median of {args.runs}),"
              f" peak memory {medians[name][1] / 1024:6.1f} MiB")
    print(f"ratio: time {medians['znanimetr'][0] / medians['bare'][0]:.2f},"
          f" memory {medians['znanimetr'][1] / medians['bare'][1]:.2f}")


if __name__ == "__main__":
    main()
