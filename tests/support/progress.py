"""Telling a hung program from a slow one on a busy machine and under the sanitizers.

A program is working while its CPU time or the files it writes still grow, or while it is
running or waiting for the disk. It has hung when it sleeps and none of that changed for a
while (IDLE_SECONDS, scaled), or when it has used more CPU time than the task can take
(scaled for the sanitizer build and an emulator): never by the wall-clock time a task took on
a quiet machine.
"""

import os
import subprocess
import time


def _factor(name):
    """The factor the environment variable `name` holds; 1 where it is unset or below 1."""
    try:
        return max(1.0, float(os.environ.get(name, "1")))
    except ValueError:
        return 1.0


# How many times longer than on 8 native cores a wait takes here, and how many times more CPU
# time a task takes: the sanitizer build runs each program several times slower, and so does
# an emulator; on few cores, a program and the servers it talks to wait for each other longer.
# The build's factors (tests/CMakeLists.txt), from CTest's environment.
WAIT_FACTOR = _factor("ZNANIMETR_TEST_WAIT_SCALE")
CPU_FACTOR = _factor("ZNANIMETR_TEST_CPU_SCALE")

# How long a sleeping program may show no progress at all before it counts as hung.
IDLE_SECONDS = 10.0 * WAIT_FACTOR
# The CPU time one step of a test may take: a program that spins keeps using it.
CPU_SECONDS = 60.0 * CPU_FACTOR

_TICKS = os.sysconf("SC_CLK_TCK")
_POLL = 0.05


def scaled(seconds):
    """A wall-clock limit for an outside tool or server, scaled like IDLE_SECONDS."""
    return seconds * WAIT_FACTOR


def _stat(pid):
    """A process's state letter and its CPU seconds with its waited-for children's, or None
    when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            fields = stat.read().rpartition(b")")[2].split()
    except OSError:
        return None
    if fields[0] in (b"Z", b"X"):
        return None
    return fields[0].decode(), sum(int(field) for field in fields[11:15]) / _TICKS


def _with_descendants(pids):
    """The processes and all their descendants (a launcher's program, a build's compilers)."""
    found, queue = [], list(pids)
    while queue:
        pid = queue.pop()
        found.append(pid)
        try:
            for thread in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{thread}/children") as children:
                    queue += [int(child) for child in children.read().split()]
        except OSError:
            pass
    return found


class Hung(AssertionError):
    """A program that made no progress, or spun beyond the CPU time its task may take."""


class Progress:
    """The progress of some processes (Popen objects or pids, or a callable giving them) with
    all their descendants, and of the files they write. `stalled()` answers whether they have
    hung since the start or the last `restart()`."""

    def __init__(self, processes=(), files=(), cpu_seconds=None):
        self.processes = processes
        self.files = files
        self.cpu_limit = CPU_SECONDS if cpu_seconds is None else cpu_seconds
        self.restart()

    def _pids(self):
        processes = self.processes() if callable(self.processes) else self.processes
        pids = [getattr(process, "pid", process) for process in processes if process is not None]
        return _with_descendants(pids)

    def _sample(self):
        states, cpu = [], 0.0
        for pid in self._pids():
            stat = _stat(pid)
            if stat is not None:
                states.append(stat[0])
                cpu += stat[1]
        sizes = []
        for path in self.files() if callable(self.files) else self.files:
            try:
                sizes.append(os.stat(path).st_size)
            except OSError:
                sizes.append(None)
        return states, cpu, sizes

    def restart(self):
        _, self.cpu_start, self.sizes = self._sample()
        self.cpu = self.cpu_start
        self.last_progress = time.monotonic()

    def stalled(self):
        """None while working; else why the processes count as hung."""
        states, cpu, sizes = self._sample()
        now = time.monotonic()
        if cpu > self.cpu or sizes != self.sizes or any(state in "RD" for state in states):
            self.last_progress = now
        self.cpu, self.sizes = max(cpu, self.cpu), sizes
        if self.cpu - self.cpu_start > self.cpu_limit:
            return f"spun: {self.cpu - self.cpu_start:.1f} s of CPU time, beyond {self.cpu_limit:.0f} s"
        if now - self.last_progress > IDLE_SECONDS:
            return f"no progress for {IDLE_SECONDS:.0f} s (CPU time {self.cpu - self.cpu_start:.1f} s)"
        return None


def wait_until(predicate, what, progress):
    """Polls `predicate` until it returns a true value, which is returned; raises Hung when
    `progress` stalls first."""
    progress.restart()
    while True:
        value = predicate()
        if value:
            return value
        why = progress.stalled()
        if why:
            raise Hung(f"waiting for {what}: {why}")
        time.sleep(_POLL)


def wait(process, what="the program to end", progress=None):
    """The exit status of a Popen `process`, waited for while it makes progress; a hung one
    is killed and Hung raised."""
    progress = progress or Progress([process])
    progress.restart()
    while True:
        try:
            return process.wait(timeout=_POLL)
        except subprocess.TimeoutExpired:
            why = progress.stalled()
        if why:
            process.kill()
            process.wait()
            raise Hung(f"waiting for {what}: {why}")


def run(command, check=False, input=None, capture_output=False, cpu_seconds=None, **options):
    """subprocess.run without a wall-clock timeout: the command is killed, and Hung raised,
    when it stops making progress (its CPU time and output no longer growing)."""
    if capture_output:
        options.setdefault("stdout", subprocess.PIPE)
        options.setdefault("stderr", subprocess.PIPE)
    if input is not None:
        options["stdin"] = subprocess.PIPE
    with subprocess.Popen(command, **options) as process:
        progress = None
        while True:
            try:
                # Retried, communicate() goes on where it was: no output is lost.
                out, err = process.communicate(input, timeout=_POLL)
                break
            except subprocess.TimeoutExpired:
                # Followed only when the command lasts: most end within the first poll.
                progress = progress or Progress([process], cpu_seconds=cpu_seconds)
                why = progress.stalled()
            if why:
                process.kill()
                process.communicate()
                raise Hung(f"waiting for {command[0]} to end: {why}")
    completed = subprocess.CompletedProcess(command, process.returncode, out, err)
    if check:
        completed.check_returncode()
    return completed
