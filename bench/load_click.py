#!/usr/bin/python3
"""The loading click: from the release of "Дальше" to the name prompt viewable, for a test
with two answers of 32 MiB against a small test, and the peak memory.

The built program runs in Xvfb with openbox; the test's name is answered, the pointer put
on Button1 and the button pressed and released through XTEST. From the release on, the
X server is asked every half millisecond, in this process, which client windows are
viewable and their _NET_WM_NAME, until the name prompt is. The figure is the large test's
size over the difference of the two times (medians of paired runs). The peak memory is
VmHWM once the prompt is up, and again once the first question is up.

    /usr/bin/python3 bench/load_click.py build/znanimetr [--runs N] [--mib 32] [--unbroken]

The long answers are ordinary words, or with --unbroken each one word without a space.

Needs python3-xlib.
"""

import argparse
import os
import statistics
import sys
import time

from Xlib import X, Xatom, display as xdisplay
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop, Program, centre_of  # noqa: E402
from paint import peak_memory_kib  # noqa: E402

PROMPT = "Ввод данных"


def test_bytes(answer_mib, unbroken=False):
    """Three questions, two asked; the first answer of questions 1 and 2 `answer_mib` MiB
    long (0: a short one), in words or, `unbroken`, one word."""
    word = ("слово" if unbroken else "слово ").encode("cp1251")
    length = int(answer_mib * (1 << 20))
    long_answer = (word * (length // len(word) + 1))[:length] if length else "Ответ".encode("cp1251")
    blocks = b""
    for number in (1, 2, 3):
        blocks += f"Вопрос {number}: что здесь написано?\r\n".encode("cp1251")
        blocks += (long_answer if number < 3 else "Ответ".encode("cp1251")) + b"\r\n"
        blocks += "Не то\r\nДругое\r\nТретье\r\n".encode("cp1251")
    return b"3\r\n2\r\n" + blocks


def prompt_viewable(connection, atoms):
    """Whether a viewable client window is named PROMPT."""
    for frame in connection.screen().root.query_tree().children:
        for window in [frame] + list(frame.query_tree().children):
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                name = window.get_full_property(atoms["_NET_WM_NAME"], atoms["UTF8_STRING"])
            except Exception:  # a window gone meanwhile
                continue
            if name and name.value.decode("utf-8", "replace") == PROMPT:
                return True
    return False


def measure(desktop, executable, data):
    """Seconds from the release to the prompt; peak memory then and with question 1 up."""
    program = Program(desktop, executable, os.devnull, "load", {"t.txt": data})
    try:
        program.answer_input("t.txt")
        connection = xdisplay.Display(desktop.env["DISPLAY"])
        atoms = {name: connection.intern_atom(name) for name in ("_NET_WM_NAME", "UTF8_STRING")}
        left, top = program.client_origin()
        x, y = centre_of("Button1")
        xtest.fake_input(connection, X.MotionNotify, x=left + x, y=top + y)
        xtest.fake_input(connection, X.ButtonPress, 1)
        connection.sync()
        time.sleep(0.2)
        start = time.monotonic()
        xtest.fake_input(connection, X.ButtonRelease, 1)
        connection.sync()
        while not prompt_viewable(connection, atoms):
            if time.monotonic() - start > 60:
                raise RuntimeError("no name prompt")
            time.sleep(0.0005)
        elapsed = time.monotonic() - start
        at_prompt = peak_memory_kib(program.process.pid)
        connection.close()
        program.answer_input("pupil")
        program.wait_painted("Label6")
        return elapsed, at_prompt, peak_memory_kib(program.process.pid)
    finally:
        program.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("znanimetr")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--mib", type=float, default=32, help="each long answer's size")
    parser.add_argument("--unbroken", action="store_true", help="each long answer one word")
    args = parser.parse_args()
    executable = os.path.abspath(args.znanimetr)
    os.environ.setdefault("ZNANIMETR_FORM1_PLACES",
                          os.path.join(os.path.dirname(executable), "tests", "e2e", "form1_places"))
    small, large = test_bytes(0), test_bytes(args.mib, args.unbroken)

    desktop = Desktop()
    runs = []
    try:
        for _ in range(args.runs):  # in turn, so both meet the same machine
            runs.append((measure(desktop, executable, small), measure(desktop, executable, large)))
    finally:
        desktop.close()

    mib = len(large) / (1 << 20)
    small_ms = statistics.median(s[0] for s, _ in runs) * 1000
    large_ms = statistics.median(l[0] for _, l in runs) * 1000
    rate = statistics.median(len(large) / (l[0] - s[0]) / 1e9 for s, l in runs)
    at_prompt = statistics.median(l[1] for _, l in runs) / 1024
    asking = statistics.median(l[2] for _, l in runs) / 1024
    print(f"click to name prompt: small test {small_ms:.1f} ms, {mib:.1f} MiB test {large_ms:.1f} ms;"
          f" {rate:.2f} GB/s (medians of {args.runs} pairs)")
    print(f"peak memory with the {mib:.1f} MiB test: {at_prompt:.1f} MiB at the prompt"
          f" ({at_prompt / mib:.2f}x), {asking:.1f} MiB with question 1 up ({asking / mib:.2f}x)")


if __name__ == "__main__":
    main()
