"""The Debian package: built with CPack, unpacked into a fresh root, and the installed
program started from its menu entry under Xvfb; its maintainer scripts run in a scratch system
made of this one, whose changes go to the test's own folders."""

import argparse
import configparser
import glob
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from desktop import Desktop, centre_of, wait, wait_until, watch  # noqa: E402

ARGS = None


class Package:
    """The .deb, built once for every test here, and its files unpacked."""
    work = None
    deb = None
    root = None

    @classmethod
    def build(cls):
        if cls.work is None:
            cls.work = tempfile.mkdtemp(prefix="znanimetr-package-")
            subprocess.run([ARGS.cpack, "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
                            "-B", cls.work], check=True, stdout=subprocess.DEVNULL)
            cls.deb = glob.glob(os.path.join(cls.work, "*.deb"))[0]
            cls.root = os.path.join(cls.work, "root")
            subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        return cls


def tearDownModule():
    if Package.work:
        shutil.rmtree(Package.work, ignore_errors=True)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        package = Package.build()
        cls.work, cls.deb, cls.root = package.work, package.deb, package.root

    def installed(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def test_files_are_where_a_desktop_looks_for_them(self):
        for path in ["/usr/bin/znanimetr",
                     "/usr/share/applications/znanimetr.desktop",
                     "/usr/share/metainfo/io.github.znanimetr.Znanimetr.metainfo.xml",
                     "/usr/share/icons/hicolor/scalable/apps/znanimetr.svg",
                     "/usr/share/icons/hicolor/48x48/apps/znanimetr.png",
                     "/usr/share/icons/hicolor/128x128/apps/znanimetr.png",
                     "/usr/share/man/man1/znanimetr.1.gz",
                     "/usr/share/man/ru/man1/znanimetr.1.gz",
                     "/usr/share/doc/znanimetr/copyright",
                     "/usr/share/doc/znanimetr/changelog.gz"]:
            self.assertTrue(os.path.isfile(self.installed(path)), path)
        self.assertTrue(os.access(self.installed("/usr/bin/znanimetr"), os.X_OK))

    def test_only_the_sample_tests_go_with_the_examples(self):
        samples = sorted(os.path.basename(path) for path in glob.glob(os.path.join(ARGS.source, "examples", "*.txt")))
        self.assertTrue(samples)
        self.assertEqual(sorted(os.listdir(self.installed("/usr/share/znanimetr/examples"))), samples)

    def test_lintian_finds_no_error_and_the_program_has_no_runpath(self):
        self.assertIsNotNone(shutil.which("lintian"), "lintian is not installed")
        report = subprocess.run(["lintian", "--no-tag-display-limit", self.deb], capture_output=True, text=True)
        errors = [line for line in report.stdout.splitlines() if line.startswith(("E:", "W:"))]
        self.assertEqual(errors, [], report.stdout)
        self.assertEqual(report.returncode, 0, report.stdout + report.stderr)
        dynamic = subprocess.run(["readelf", "--dynamic", self.installed("/usr/bin/znanimetr")],
                                 capture_output=True, text=True, check=True).stdout
        self.assertNotIn("RUNPATH", dynamic)
        self.assertNotIn("RPATH", dynamic)

    def test_entry_metainfo_and_man_page_validate(self):
        subprocess.run(["desktop-file-validate", self.installed("/usr/share/applications/znanimetr.desktop")],
                       check=True)
        subprocess.run(["appstreamcli", "validate", "--no-net",
                        self.installed("/usr/share/metainfo/io.github.znanimetr.Znanimetr.metainfo.xml")],
                       check=True, stdout=subprocess.DEVNULL)
        for page, text in [("/usr/share/man/man1/znanimetr.1.gz", "results file"),
                           ("/usr/share/man/ru/man1/znanimetr.1.gz", "файл результатов")]:
            man = subprocess.run(["man", "--warnings", "-l", self.installed(page)], capture_output=True, text=True,
                                 check=True, env=dict(os.environ, MANPAGER="cat", MANWIDTH="80"))
            self.assertIn(text, man.stdout)
            self.assertEqual(man.stderr, "")

    def test_dependencies_come_from_the_libraries_the_fonts_and_the_translations(self):
        depends = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        for package in ["adduser", "libqt6widgets6", "libqt6gui6", "libqt6core6", "libstdc++6", "fonts-liberation",
                        "fonts-urw-base35", "fonts-texgyre", "qt6-translations-l10n"]:
            self.assertIn(package, depends)
        # Qt's Wayland plugin, for a native window on a Wayland desktop.
        recommends = subprocess.run(["dpkg-deb", "-f", self.deb, "Recommends"], capture_output=True,
                                    text=True, check=True).stdout
        self.assertEqual(recommends.strip(), "qt6-wayland")

    def test_started_from_the_menu_it_works_in_the_home_folder(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(self.installed("/usr/share/applications/znanimetr.desktop"), encoding="utf-8")
        command = shlex.split(entry["Desktop Entry"]["Exec"])
        self.assertEqual(entry["Desktop Entry"]["StartupWMClass"], "znanimetr")

        home = os.path.join(self.work, "home")
        os.makedirs(home, exist_ok=True)
        shutil.copy(self.installed("/usr/share/znanimetr/examples/geografiya.txt"), home)
        desktop = Desktop()
        self.addCleanup(desktop.close)
        env = dict(desktop.env, HOME=home,
                   PATH=self.installed("/usr/bin") + os.pathsep + os.environ["PATH"])
        process = watch(subprocess.Popen(command, cwd="/", env=env, stderr=subprocess.DEVNULL))
        self.addCleanup(process.kill)

        def window(title):
            return wait_until(lambda: desktop.visible_windows(title, process.pid), title)[0]

        window("Знаниметр")
        self.assertEqual(os.readlink(f"/proc/{process.pid}/cwd"), home)
        prompt = window("Ввод данных")
        desktop.xdotool("windowactivate", "--sync", prompt)
        desktop.xdotool("type", "geografiya.txt")
        desktop.xdotool("key", "Return")
        wait_until(lambda: not desktop.visible_windows("Ввод данных", process.pid), "the prompt to go")
        main = window("Знаниметр")
        x, y = centre_of("Button1")
        desktop.xdotool("mousemove", "--window", main, str(x), str(y), "click", "1")
        prompt = window("Ввод данных")
        desktop.xdotool("windowactivate", "--sync", prompt)
        desktop.xdotool("type", "Ivanov")
        desktop.xdotool("key", "Return")
        wait_until(lambda: os.path.exists(os.path.join(home, "Ivanov")), "the results file in the home folder")
        process.send_signal(signal.SIGTERM)
        self.assertEqual(wait(process), 0)
        with open(os.path.join(home, "Ivanov"), "rb") as results:
            self.assertEqual(results.read(), b"3\r\n")

    def test_the_menus_keyboard_action_starts_the_keyboard_only_mode_in_the_home_folder(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(self.installed("/usr/share/applications/znanimetr.desktop"), encoding="utf-8")
        self.assertIn("keyboard", entry["Desktop Entry"]["Actions"].split(";"))
        action = entry["Desktop Action keyboard"]
        self.assertEqual(action["Name"], "Знаниметр (управление с клавиатуры)")
        self.assertEqual(shlex.split(action["Exec"]), ["sh", "-c", "cd && exec znanimetr --accessible"])

    def test_the_menus_check_action_asks_for_a_test_in_the_home_folder(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(self.installed("/usr/share/applications/znanimetr.desktop"), encoding="utf-8")
        self.assertIn("check", entry["Desktop Entry"]["Actions"].split(";"))
        action = entry["Desktop Action check"]
        self.assertEqual(action["Name"], "Проверить тест…")
        home = os.path.join(self.work, "check-home")
        os.makedirs(home, exist_ok=True)
        desktop = Desktop()
        self.addCleanup(desktop.close)
        env = dict(desktop.env, HOME=home,
                   PATH=self.installed("/usr/bin") + os.pathsep + os.environ["PATH"])
        process = watch(subprocess.Popen(shlex.split(action["Exec"]), cwd="/", env=env, stderr=subprocess.DEVNULL))
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        wait_until(lambda: desktop.visible_windows("Проверить тест", process.pid), "the file chooser")
        self.assertEqual(os.readlink(f"/proc/{process.pid}/cwd"), home)


GROUP = "znanimetr"
STORE = "/var/lib/znanimetr"
HELPER = "/usr/libexec/znanimetr/znanimetr-exam"


@unittest.skipUnless(os.geteuid() == 0, "the maintainer scripts make a group and a store: run the tests as root")
class MaintainerScripts(unittest.TestCase):
    """The package's postinst and postrm, run as dpkg runs them, in a root of this system's /usr,
    /etc and /var seen through overlays (the package's files on top), so that what the scripts
    change lands in the test's folders only."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="znanimetr-scripts-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.control = os.path.join(self.work, "control")
        subprocess.run(["dpkg-deb", "-e", Package.build().deb, self.control], check=True)
        for part in ("usr", "etc", "var"):
            os.makedirs(os.path.join(self.work, "upper", part))
            os.makedirs(os.path.join(self.work, "overlay-work", part))
        os.makedirs(os.path.join(self.work, "root"))
        probe = self.run_in_root("true", check=False)
        if probe.returncode != 0:
            self.skipTest("no scratch system here (mount namespaces and overlays): " + probe.stderr)

    def run_in_root(self, command, check=True):
        """`command` (a shell line) in the scratch system; its output."""
        root = os.path.join(self.work, "root")
        layers = {part: os.path.join(Package.build().root, part) for part in ("usr", "etc", "var")}
        for layer in layers.values():
            os.makedirs(layer, exist_ok=True)
        mounts = [f'mount -t tmpfs tmpfs "{root}"']
        for part, layer in layers.items():
            mounts += [f'mkdir "{root}/{part}"',
                       f'mount -t overlay overlay -o lowerdir="{layer}":/{part},'
                       f'upperdir="{self.work}/upper/{part}",workdir="{self.work}/overlay-work/{part}" '
                       f'"{root}/{part}"']
        for link in ("bin", "lib", "lib64", "sbin"):
            if os.path.islink("/" + link):
                mounts.append(f'ln -s "{os.readlink("/" + link)}" "{root}/{link}"')
        mounts += [f'mkdir "{root}/proc" "{root}/dev" "{root}/run" "{root}/tmp" "{root}/control"',
                   f'mount -t proc proc "{root}/proc"', f'mount --rbind /dev "{root}/dev"',
                   f'mount --bind "{self.control}" "{root}/control"',
                   f'exec chroot "{root}" sh -c {shlex.quote(command)}']
        return subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-ec", "\n".join(mounts)],
                              capture_output=True, text=True, check=check, env=dict(os.environ, LC_ALL="C.UTF-8"))

    def state(self):
        """The group's line, each store folder's owner, group and mode, the helper's override and mode."""
        script = (f'getent group {GROUP} | cut -d: -f1,3; '
                  f'for f in {STORE} {STORE}/tests {STORE}/results {STORE}/running; do '
                  f'stat -c "%n %U:%G %a" "$f" 2>&1 || true; done; '
                  f'dpkg-statoverride --list {HELPER} || echo no override; '
                  f'stat -c "%n %U:%G %a" {HELPER} 2>&1 || true; '
                  f'grep -c "^{GROUP}:" /etc/group || true')
        return self.run_in_root(script).stdout.splitlines()

    def test_configure_makes_the_group_the_store_and_the_helpers_mode_once(self):
        self.assertEqual(self.run_in_root(f"getent group {GROUP} || echo none").stdout, "none\n",
                         "this system has the group already")
        first = self.run_in_root("/control/postinst configure")
        self.assertEqual(first.returncode, 0, first.stderr)
        state = self.state()
        gid = state[0].split(":")[1]
        self.assertEqual(state[0], f"{GROUP}:{gid}")
        self.assertLess(int(gid), 1000)  # a system group
        self.assertEqual(state[1:5], [f"{STORE} root:root 755", f"{STORE}/tests root:{GROUP} 2770",
                                      f"{STORE}/results root:{GROUP} 2770", f"{STORE}/running root:{GROUP} 2770"])
        self.assertEqual(state[5], f"root {GROUP} 2755 {HELPER}")
        if os.path.exists(os.path.join(Package.build().root, HELPER.lstrip("/"))):
            self.assertEqual(state[6], f"{HELPER} root:{GROUP} 2755")
        self.assertEqual(state[-1], "1")

        # A class's results, then an upgrade and a reinstall: nothing changes, nothing is lost.
        self.run_in_root(f"mkdir {STORE}/results/7Б && echo 3 > {STORE}/results/7Б/Иванов")
        for arguments in ("configure 1.0", "configure 1.0"):
            again = self.run_in_root("/control/postinst " + arguments)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertEqual(self.state(), state)
        self.assertEqual(self.run_in_root(f"cat {STORE}/results/7Б/Иванов").stdout, "3\n")

    def test_an_administrators_choices_stand(self):
        # A group made by hand, a helper kept from pupils' use, a tests folder for one teacher.
        self.run_in_root(f"addgroup --quiet --gid 4321 {GROUP} && "
                         f"dpkg-statoverride --add root {GROUP} 0750 {HELPER} && "
                         f"mkdir -p {STORE}/tests && chown root:{GROUP} {STORE}/tests && chmod 2750 {STORE}/tests")
        run = self.run_in_root("/control/postinst configure")
        self.assertEqual(run.returncode, 0, run.stderr)
        state = self.state()
        self.assertEqual(state[0], f"{GROUP}:4321")
        self.assertEqual(state[2], f"{STORE}/tests root:{GROUP} 2750")
        self.assertEqual(state[3], f"{STORE}/results root:{GROUP} 2770")
        self.assertEqual(state[5], f"root {GROUP} 750 {HELPER}")

    def test_remove_drops_the_helpers_mode_purge_keeps_the_results_and_says_where(self):
        self.run_in_root("/control/postinst configure")
        self.run_in_root(f"mkdir {STORE}/results/7Б && echo 3 > {STORE}/results/7Б/Иванов")
        removed = self.run_in_root("/control/postrm remove")
        self.assertEqual(removed.returncode, 0, removed.stderr)
        self.assertEqual(self.state()[5], "no override")
        purged = self.run_in_root("/control/postrm purge")
        self.assertEqual(purged.returncode, 0, purged.stderr)
        self.assertIn(STORE, purged.stderr)
        self.assertEqual(self.run_in_root(f"cat {STORE}/results/7Б/Иванов").stdout, "3\n")
        self.assertEqual(self.state()[0].split(":")[0], GROUP)
        # Removed again (dpkg's retry after a failure): still fine.
        self.assertEqual(self.run_in_root("/control/postrm remove").returncode, 0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
