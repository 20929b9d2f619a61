// A scratch home for the launcher's tests: its applications and desktop folders found through
// the XDG variables, a test and a results folder in it.
#pragma once

#include "launcher/Launcher.h"
#include "tests/support/Files.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

namespace testing_support {

namespace fs = std::filesystem;

// Two questions, one asked: a test the checker finds nothing in.
inline const std::string kTest = "2\r\n1\r\nQ1\r\nA\r\nB\r\nC\r\nD\r\nQ2\r\nA\r\nB\r\nC\r\nD\r\n";
// The line a launcher of the usual mode ends with.
inline const std::string kKeyboardOnlyAdvice =
    "Ярлык с управлением только с клавиатуры (для ученика с экранным "
    "диктором или без мыши) пишет та же команда с --accessible\n";

// A scratch home: the applications and desktop folders found through the XDG variables.
class ScratchHome {
public:
    ScratchHome()
    {
        setenv("HOME", m_home.path().c_str(), 1);
        setenv("XDG_DATA_HOME", m_home.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_home.file("config").c_str(), 1);
        fs::create_directories(m_home.path() / "config");
        writeBytes(m_home.file("config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n");
        fs::create_directories(m_home.path() / "tests");
        fs::create_directories(m_home.path() / "results");
        writeBytes(m_home.file("tests/geo.txt"), kTest);
    }
    ~ScratchHome()
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            unsetenv(name);
        setenv("HOME", m_oldHome.c_str(), 1);
    }

    fs::path path(const std::string& name) const { return m_home.path() / name; }

    struct Outcome {
        int status;
        std::string out, err;
    };
    Outcome run(std::string test, std::string folder, std::optional<std::string> title = {},
                bool keyboardOnly = false) const
    {
        std::ostringstream out, err;
        const launcher::LauncherRequest request{std::move(test), std::move(folder), std::move(title),
                                                keyboardOnly};
        const int status = launcher::run(request, "/usr/bin/znanimetr", out, err);
        return {status, out.str(), err.str()};
    }
    // The exam's launcher of `test` for the class, with the store `paths` lead to.
    Outcome runExam(std::string test, std::string className, const exam::ExamPaths& paths,
                    std::optional<std::string> title = {}, bool keyboardOnly = false) const
    {
        std::ostringstream out, err;
        const launcher::LauncherRequest request{std::move(test), std::move(className), std::move(title),
                                                keyboardOnly, true};
        const int status = launcher::runExam(request, "/usr/bin/znanimetr", paths, out, err);
        return {status, out.str(), err.str()};
    }

private:
    std::string m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "/";
    TempDir m_home;
};

} // namespace testing_support
