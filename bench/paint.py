#!/usr/bin/python3
"""Click to question painted, and peak memory, for tests whose answers are long.

The built program runs in Xvfb with openbox and loads a test of three questions, two asked,
whose twelve answers are all of one size; the first question is up. The press of "Дальше"
that puts up the second question waits until its own repaint is over; then the release is
sent, and the X Damage extension reports every drawing into the window. The figure is the
time from the release to the last drawing before the window stays still for a second. The
yardstick, from the same run, is a test whose answers are a screenful: each label full.

    /usr/bin/python3 bench/paint.py build/znanimetr [--runs N] [--sizes screenful,1,5.34,64]

Sizes are the length of each answer in MiB (5.34 makes a 64 MiB test). Needs python3-xlib.
"""

import argparse
import os
import select
import statistics
import sys
import time

from Xlib import X, display as xdisplay
from Xlib.ext import damage, xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop, Program, centre_of  # noqa: E402

QUIET = 1.0
SCREENFUL = "screenful"


def test_bytes(size):
    """Three questions, two asked; every answer `size` MiB long, or a screenful."""
    if size == SCREENFUL:
        answer = ("Ответ, который занимает всю ширину поля и переходит на вторую строку, "
                  "а потом обрывается на краю: ").encode("cp1251") * 2
    else:
        length = int(float(size) * (1 << 20))
        word = "слово ".encode("cp1251")
        answer = (word * (length // len(word) + 1))[:length]
    blocks = b""
    for number in (1, 2, 3):
        blocks += f"Вопрос {number}: что здесь написано?\r\n".encode("cp1251")
        blocks += b"".join(answer + b"\r\n" for _ in range(4))
    return b"3\r\n2\r\n" + blocks


def drawings_until_quiet(connection, first_within=QUIET, deadline=60.0):
    """Times of the damage reports that arrive until none has come for QUIET seconds, or
    none at all for `first_within` seconds."""
    times = []
    start = time.monotonic()
    while True:
        now = time.monotonic()
        if now - start > deadline or (times and now - times[-1] > QUIET) \
                or (not times and now - start > first_within):
            return times
        while connection.pending_events():
            if type(connection.next_event()).__name__ == "DamageNotify":
                times.append(time.monotonic())
        select.select([connection.fileno()], [], [], 0.01)


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM")


def measure(desktop, executable, data):
    """Seconds from the release of the button to the question painted, and the peak memory."""
    program = Program(desktop, executable, os.devnull, "paint", {"t.txt": data})  # no screenshots
    try:
        program.load("t.txt", "pupil")  # the first question is up
        connection = xdisplay.Display(desktop.env["DISPLAY"])
        connection.damage_query_version()
        window = connection.create_resource_object("window", int(program.main))
        window.damage_create(damage.DamageReportRawRectangles)
        left, top = program.client_origin()
        x, y = centre_of("Button1")
        xtest.fake_input(connection, X.MotionNotify, x=left + x, y=top + y)
        connection.sync()
        drawings_until_quiet(connection)
        xtest.fake_input(connection, X.ButtonPress, 1)
        connection.sync()
        drawings_until_quiet(connection)
        start = time.monotonic()
        xtest.fake_input(connection, X.ButtonRelease, 1)
        connection.flush()
        drawings = drawings_until_quiet(connection, first_within=60.0)
        if not drawings:
            raise RuntimeError("the window drew nothing after the click")
        elapsed = drawings[-1] - start
        memory = peak_memory_kib(program.process.pid)
        connection.close()
        return elapsed, memory
    finally:
        program.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("znanimetr")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default=f"{SCREENFUL},1,5.34,64")
    args = parser.parse_args()
    executable = os.path.abspath(args.znanimetr)
    # The controls' places come from the build's own printer of the design.
    os.environ.setdefault("ZNANIMETR_FORM1_PLACES",
                          os.path.join(os.path.dirname(executable), "tests", "e2e", "form1_places"))
    sizes = args.sizes.split(",")
    files = {size: test_bytes(size) for size in sizes}

    desktop = Desktop()
    results = {size: [] for size in sizes}
    try:
        for _ in range(args.runs):  # in turn, so every size meets the same machine
            for size in sizes:
                results[size].append(measure(desktop, executable, files[size]))
    finally:
        desktop.close()

    yardstick = statistics.median(t for t, _ in results[sizes[0]])
    for size in sizes:
        runs = results[size]
        elapsed = statistics.median(t for t, _ in runs)
        memory = statistics.median(m for _, m in runs) / 1024
        file_mib = len(files[size]) / (1 << 20)
        label = size if size == SCREENFUL else f"{size} MiB"
        print(f"answers of {label:9s}: click to question painted {elapsed * 1000:7.1f} ms"
              f" ({elapsed / yardstick:5.2f}x {sizes[0]}), peak memory {memory:7.1f} MiB"
              f" for a file of {file_mib:7.1f} MiB ({memory / file_mib:5.2f}x)"
              f"  [median of {args.runs}]")


if __name__ == "__main__":
    main()
