"""The exam mode's accounts and store for a suite, as root makes them: the group, a pupil's and
a teacher's system accounts, the tests' helper in its setgid copy, and the store where the test
build's paths put them, with a class folder and a stored test of the run's own names."""

import grp
import os
import pwd
import shutil
import subprocess

from test_program import test_file

PUPIL = "znanimetr-e2e-pupil"
TEACHER = "znanimetr-e2e-teacher"
# Names of this run's own: the store is shared with the exam layer's tests running beside it.
CLASS = f"5A-e2e-{os.getpid()}"
TEST_NAME = f"geo-e2e-{os.getpid()}.txt"


def account(name, groups=()):
    """Makes a system account of `name` (in `groups`) unless it exists; returns its entry."""
    try:
        return pwd.getpwnam(name)
    except KeyError:
        command = ["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name]
        if groups:
            command[1:1] = ["--groups", ",".join(groups)]
        subprocess.run(command, check=True)
        return pwd.getpwnam(name)


def as_account(entry, command, reset_env=True):
    """`command` run as the account `entry`, with its own groups only; with `reset_env` false
    it keeps the environment it is given (a window needs the desktop's DISPLAY)."""
    return ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}", "--init-groups",
            *(["--reset-env"] if reset_env else []), "--", *command]


def make_folder(path, mode, uid=0, gid=0):
    """Makes `path` a folder of `uid`:`gid` with `mode`, whether it was there or not."""
    os.makedirs(path, exist_ok=True)
    os.chown(path, uid, gid)
    os.chmod(path, mode)


class ExamStore:
    """The store of `args.exam_root` with the helper `args.helper` setgid to `args.group`, the
    class CLASS and the test TEST_NAME (`blocks`, `asked` of them asked); `close()` takes away
    what the run made, the accounts too."""

    def __init__(self, args, blocks, asked):
        self.root = args.exam_root
        subprocess.run(["groupadd", "--force", "--system", args.group], check=True)
        self.gid = grp.getgrnam(args.group).gr_gid
        self.pupil = account(PUPIL)
        self.teacher = account(TEACHER, [args.group])
        for folder in (self.root, os.path.join(self.root, "libexec")):
            make_folder(folder, 0o755)
        helper = os.path.join(self.root, "libexec", "znanimetr-exam")
        copy = helper + f".new-{os.getpid()}"
        shutil.copy(args.helper, copy)
        os.chown(copy, 0, self.gid)
        os.chmod(copy, 0o2755)
        os.replace(copy, helper)
        self.store = os.path.join(self.root, "store")
        make_folder(self.store, 0o755)
        for name in ("tests", "results", "running"):
            make_folder(os.path.join(self.store, name), 0o2770, 0, self.gid)
        # As the teacher's launcher makes it: sticky, so no pupil moves a classmate's file aside.
        make_folder(self.results_folder(), 0o3770, self.teacher.pw_uid, self.gid)
        test = os.path.join(self.store, "tests", TEST_NAME)
        with open(test, "wb") as file:
            file.write(test_file(len(blocks), asked, blocks))
        os.chown(test, self.teacher.pw_uid, self.gid)
        os.chmod(test, 0o640)
        # The run's own folders (the pupil's home, the teacher's output), outside the store.
        self.scratch = os.path.join(self.root, f"e2e-{os.getpid()}")
        make_folder(self.scratch, 0o755)

    def results_folder(self):
        return os.path.join(self.store, "results", CLASS)

    def close(self):
        shutil.rmtree(self.results_folder(), ignore_errors=True)
        os.unlink(os.path.join(self.store, "tests", TEST_NAME))
        running = os.path.join(self.store, "running", f"{CLASS}.{self.pupil.pw_uid}")
        if os.path.exists(running):
            os.unlink(running)
        shutil.rmtree(self.scratch, ignore_errors=True)
        for name in (PUPIL, TEACHER):
            subprocess.run(["userdel", name], check=False)
