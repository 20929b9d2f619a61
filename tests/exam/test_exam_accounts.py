"""The exam store and helper as a pupil meets them: real accounts made with useradd, the
tests' helper installed setgid to the tests' group at the place the tests' build names, and
the pupil's tries made as that account with setpriv. Runs as root (making accounts and a
setgid file needs it); otherwise every row is skipped with the reason."""

import argparse
import ctypes
import os
import pwd
import select
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
# A step that takes longer than this has hung: only so that a broken helper cannot keep CI
# waiting for ever; every step is over in milliseconds.
STEP_SECONDS = 60

SUMMARY = "Количество правильных ответов".encode("cp1251")


def numbered_test(total, asked):
    lines = [str(total), str(asked)]
    for i in range(1, total + 1):
        lines += [f"Question {i}", f"Right {i}", f"Wrong {i}.1", f"Wrong {i}.2", f"Wrong {i}.3"]
    return "".join(line + "\r\n" for line in lines).encode("cp1251")


def as_account(name, command, groups="--clear-groups"):
    entry = pwd.getpwnam(name)
    return ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}", groups, "--"] + command


class Helper:
    """A helper started by hand on one end of a socket pair, read with select."""

    def __init__(self, command, env):
        self.sock, child = socket.socketpair()
        self.process = subprocess.Popen(command, stdin=child, stdout=child, stderr=subprocess.DEVNULL,
                                        env=env, close_fds=True)
        child.close()
        self.held = b""

    def send(self, line):
        self.sock.sendall(line.encode("cp1251") + b"\n")

    def _more(self):
        ready, _, _ = select.select([self.sock], [], [], STEP_SECONDS)
        if not ready:
            raise AssertionError(f"the helper said nothing in {STEP_SECONDS} s")
        got = self.sock.recv(65536)
        if not got:
            raise EOFError("the helper ended")
        self.held += got

    def _line(self):
        while b"\n" not in self.held:
            self._more()
        line, self.held = self.held.split(b"\n", 1)
        return line.decode("ascii")

    def _text(self, length):
        while len(self.held) < length:
            self._more()
        text, self.held = self.held[:length], self.held[length:]
        return text

    def reply(self):
        words = self._line().split(" ")
        if words[0] in ("fail", "message"):
            return words[0], self._text(int(words[1]))
        if words[0] == "question":
            return "question", words[1:], [self._text(int(self._line())) for _ in range(5)]
        return tuple(words)

    def ask(self, line):
        self.send(line)
        return self.reply()

    def close(self):
        self.sock.close()
        return self.process.wait()


class ExamAccounts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("making accounts and a setgid helper needs root")
        for tool in ("setpriv", "useradd", "userdel", "groupadd"):
            if not shutil.which(tool):
                raise unittest.SkipTest(f"{tool} is missing")
        cls.suffix = str(os.getpid())
        cls.pupil = "znpupil" + cls.suffix
        cls.teacher = "znteach" + cls.suffix
        # The unit tests started beside this one may be adding the group too: /etc/group is
        # then locked for a moment.
        for _ in range(20):
            if subprocess.run(["groupadd", "-f", ARGS.group], stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        cls.gid = int(subprocess.run(["getent", "group", ARGS.group], check=True, capture_output=True,
                                     text=True).stdout.split(":")[2])
        subprocess.run(["useradd", "-M", "-s", "/usr/sbin/nologin", cls.pupil], check=True)
        subprocess.run(["useradd", "-M", "-s", "/usr/sbin/nologin", "-G", ARGS.group, cls.teacher], check=True)
        cls.pupil_uid = pwd.getpwnam(cls.pupil).pw_uid

        # The helper installed as the package installs it, at the place the build names.
        os.makedirs(os.path.dirname(ARGS.installed_helper), mode=0o755, exist_ok=True)
        for folder in (os.path.dirname(os.path.dirname(ARGS.installed_helper)),
                       os.path.dirname(ARGS.installed_helper)):
            os.chmod(folder, 0o755)
        temporary = ARGS.installed_helper + ".new"
        shutil.copyfile(ARGS.helper, temporary)
        os.chown(temporary, 0, cls.gid)
        os.chmod(temporary, 0o2755)
        os.replace(temporary, ARGS.installed_helper)
        if os.statvfs(ARGS.installed_helper).f_flag & os.ST_NOSUID:
            raise unittest.SkipTest(f"{ARGS.installed_helper} is on a nosuid mount: setgid has no effect there")

        # The store, its folders and this suite's class and test.
        store = ARGS.store
        os.makedirs(store, exist_ok=True)
        os.chown(store, 0, 0)
        os.chmod(store, 0o755)
        for sub in ("tests", "results", "running"):
            path = os.path.join(store, sub)
            os.makedirs(path, exist_ok=True)
            os.chown(path, 0, cls.gid)
            os.chmod(path, 0o2770)
        cls.klass = "class-accounts-" + cls.suffix
        cls.class_dir = os.path.join(store, "results", cls.klass)
        os.mkdir(cls.class_dir)
        os.chown(cls.class_dir, pwd.getpwnam(cls.teacher).pw_uid, cls.gid)
        os.chmod(cls.class_dir, 0o2770)
        cls.test_name = "test-accounts-" + cls.suffix
        cls.test_path = os.path.join(store, "tests", cls.test_name)
        with open(cls.test_path, "wb") as test:
            test.write(numbered_test(30, 10))
        os.chown(cls.test_path, 0, cls.gid)
        os.chmod(cls.test_path, 0o640)
        cls.scratch = tempfile.mkdtemp(prefix="znanimetr-exam-accounts-")
        os.chmod(cls.scratch, 0o777)

    @classmethod
    def tearDownClass(cls):
        for account in (getattr(cls, "pupil", None), getattr(cls, "teacher", None)):
            if account:
                subprocess.run(["userdel", account], stderr=subprocess.DEVNULL)
        for path in (getattr(cls, "class_dir", None), getattr(cls, "scratch", None)):
            if path:
                shutil.rmtree(path, ignore_errors=True)
        if getattr(cls, "test_path", None) and os.path.exists(cls.test_path):
            os.unlink(cls.test_path)

    def pupil_helper(self, env=None):
        return Helper(as_account(self.pupil, [ARGS.installed_helper]), env or {})

    def start_attempt(self, helper, pupil_name):
        self.assertEqual(helper.ask("class " + self.klass), ("ok",))
        self.assertEqual(helper.ask("test " + self.test_name), ("size", "30", "10"))
        self.assertEqual(helper.ask("draw"), ("ok",))
        self.assertEqual(helper.ask("results " + pupil_name), ("ok",))

    def shown_questions(self, helper, count):
        shown = []
        for _ in range(count):
            kind, header, texts = helper.ask("next 0")
            self.assertEqual(kind, "question")
            self.assertEqual(header[1], "0")
            shown.append(texts)
        return shown

    def test_the_pupil_can_neither_list_nor_read_nor_write_the_store(self):
        tries = {
            "list tests/": f"os.listdir({os.path.join(ARGS.store, 'tests')!r})",
            "read the test": f"open({self.test_path!r}, 'rb').read()",
            "list results/": f"os.listdir({os.path.join(ARGS.store, 'results')!r})",
            "list the class": f"os.listdir({self.class_dir!r})",
            "write in the class": f"open({os.path.join(self.class_dir, 'forged')!r}, 'wb')",
            "write in tests/": f"open({os.path.join(ARGS.store, 'tests', 'x')!r}, 'wb')",
            "list running/": f"os.listdir({os.path.join(ARGS.store, 'running')!r})",
        }
        for label, code in tries.items():
            with self.subTest(label):
                script = f"import os\ntry:\n    {code}\nexcept PermissionError:\n    raise SystemExit(7)\n"
                result = subprocess.run(as_account(self.pupil, [sys.executable, "-c", script]))
                self.assertEqual(result.returncode, 7, "the pupil was not refused")
        # The teacher of the group reads the test: the refusals are the pupil's.
        result = subprocess.run(as_account(self.teacher, ["cat", self.test_path], "--init-groups"),
                                capture_output=True)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, numbered_test(30, 10))

    def test_the_helper_by_hand_shows_no_right_answer_and_leaves_an_attempt(self):
        places = set()
        for run in range(2):
            helper = self.pupil_helper()
            self.start_attempt(helper, f"by hand {run}")
            for texts in self.shown_questions(helper, 10):
                question, answers = texts[0], texts[1:]
                number = question.decode().split(" ")[1]
                self.assertEqual(sorted(answers), sorted(
                    [f"Right {number}".encode()] + [f"Wrong {number}.{k}".encode() for k in (1, 2, 3)]))
                places.add(answers.index(f"Right {number}".encode()))
            # The window goes away mid-quiz.
            self.assertEqual(helper.close(), 0)
            results = os.path.join(self.class_dir, f"by hand {run}")
            status = os.lstat(results)
            self.assertTrue(stat.S_ISREG(status.st_mode))
            self.assertEqual(status.st_uid, self.pupil_uid)
            self.assertEqual(status.st_gid, self.gid)
            self.assertEqual(stat.S_IMODE(status.st_mode), 0o640)
            with open(results, "rb") as attempt:
                content = attempt.read()
            self.assertTrue(content.startswith(b"10\r\n"), content)
            self.assertNotIn(SUMMARY, content)
        # Twenty shuffles put the right answer in more than one place.
        self.assertGreater(len(places), 1, places)
        # The teacher reads the attempt through the group.
        result = subprocess.run(as_account(self.teacher, ["cat", os.path.join(self.class_dir, "by hand 0")],
                                           "--init-groups"), capture_output=True)
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"10\r\n"))

    def test_a_second_concurrent_attempt_is_refused(self):
        first = self.pupil_helper()
        self.assertEqual(first.ask("class " + self.klass), ("ok",))
        second = self.pupil_helper()
        self.assertEqual(second.ask("class " + self.klass), ("busy",))
        self.assertEqual(second.close(), 1)
        self.assertEqual(first.close(), 0)
        third = self.pupil_helper()
        self.assertEqual(third.ask("class " + self.klass), ("ok",))
        self.assertEqual(third.close(), 0)

    def test_ld_preload_and_a_seed_change_nothing_when_setgid(self):
        if ARGS.sanitized:
            self.skipTest("a sanitized helper refuses any library preloaded before its runtime")
        marker = os.path.join(self.scratch, "marker")

        # The environment is the helper's alone (env sets it for the helper only): setpriv
        # itself would load the library.
        env = ["env", f"LD_PRELOAD={ARGS.preload}", f"ZNANIMETR_MARKER={marker}", "ZNANIMETR_EXAM_SEED=2024"]

        def draws(command, name):
            helper = Helper(command, {})
            self.start_attempt(helper, name)
            shown = self.shown_questions(helper, 5)
            helper.close()
            return shown

        # The control: the helper not setgid, run by root, takes both.
        first = draws(env + [ARGS.helper], "control 1")
        self.assertTrue(os.path.exists(marker), "the preloaded library did not mark its loading")
        self.assertEqual(first, draws(env + [ARGS.helper], "control 2"))
        os.unlink(marker)
        # Setgid, as the pupil: neither.
        pupil = as_account(self.pupil, env + [ARGS.installed_helper])
        self.assertNotEqual(draws(pupil, "seeded 1"), draws(pupil, "seeded 2"))
        self.assertFalse(os.path.exists(marker), "the setgid helper loaded LD_PRELOAD")

    def test_a_running_helper_is_out_of_the_pupils_reach(self):
        helper = self.pupil_helper({"SECRET_IN_ENVIRONMENT": "x"})
        self.assertEqual(helper.ask("class " + self.klass), ("ok",))
        # A process of the pupil's own, for the control.
        own = subprocess.Popen(as_account(self.pupil, ["sleep", "600"]), env={"SECRET_IN_ENVIRONMENT": "x"})
        try:
            probe = """
import ctypes, errno, sys
pid = int(sys.argv[1])
failed = []
try:
    open(f"/proc/{pid}/mem", "rb").close()
except OSError:
    failed.append("mem")
try:
    with open(f"/proc/{pid}/environ", "rb") as f:
        f.read()
except OSError:
    failed.append("environ")
libc = ctypes.CDLL(None, use_errno=True)
PTRACE_ATTACH, PTRACE_DETACH = 16, 17
if libc.ptrace(PTRACE_ATTACH, pid, None, None) != 0:
    failed.append("ptrace")
else:
    libc.ptrace(PTRACE_DETACH, pid, None, None)
print(" ".join(failed))
"""
            # Opening mem takes the right to attach: reading it at offset 0 (never mapped) would
            # fail anyway.
            def refused(pid):
                result = subprocess.run(as_account(self.pupil, [sys.executable, "-c", probe, str(pid)]),
                                        capture_output=True, text=True, check=True)
                return set(result.stdout.split())

            # The helper is waiting for its next line: it is running.
            self.assertEqual(refused(helper.process.pid), {"mem", "environ", "ptrace"})
            control = refused(own.pid)
            self.assertNotIn("environ", control)
            with open("/proc/sys/kernel/yama/ptrace_scope") if os.path.exists(
                    "/proc/sys/kernel/yama/ptrace_scope") else open(os.devnull) as scope:
                if scope.read().strip() in ("", "0"):
                    self.assertNotIn("ptrace", control)
                    self.assertNotIn("mem", control)
        finally:
            own.kill()
            own.wait()
            self.assertEqual(helper.close(), 0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True, help="the tests' helper as built (not setgid)")
    parser.add_argument("--installed-helper", required=True, help="where the tests' build expects it")
    parser.add_argument("--store", required=True)
    parser.add_argument("--group", required=True)
    parser.add_argument("--preload", required=True, help="the marker library")
    parser.add_argument("--sanitized", action="store_true")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
