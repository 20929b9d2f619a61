"""The Debian package: built with CPack, unpacked into a fresh root, and the installed
program started from its menu entry under Xvfb."""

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


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="znanimetr-package-")
        subprocess.run([ARGS.cpack, "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
                        "-B", cls.work], check=True, stdout=subprocess.DEVNULL)
        cls.deb = glob.glob(os.path.join(cls.work, "*.deb"))[0]
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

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
        for package in ["libqt6widgets6", "libqt6gui6", "libqt6core6", "libstdc++6", "fonts-liberation",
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
