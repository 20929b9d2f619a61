// The teacher's launcher: a desktop entry that starts the quiz with one test named and
// in the folder where the class's results files are to be written.
#pragma once

#include "exam/ExamPaths.h"
#include "launcher/LauncherRequest.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace launcher {

// What one launcher starts. Paths are absolute; texts are UTF-8.
struct Launcher {
    std::filesystem::path program;
    std::filesystem::path test;
    std::filesystem::path resultsFolder;
    std::string title;
    // The quiz in its keyboard-only mode (--accessible).
    bool keyboardOnly = false;
};

// What an exam's launcher starts: the window of the exam mode, with a test of the store and
// a class's results folder there, both by their plain names. Texts are UTF-8.
struct ExamLauncher {
    std::filesystem::path program;
    std::string testName;
    std::string className;
    std::string title;
    bool keyboardOnly = false;
};

// `text` as a desktop entry's string value: backslash, newline, tab and CR escaped.
std::string escapeValue(std::string_view text);

// One argument of an Exec line, quoted where the desktop entry rules reserve one of its
// characters, with "%" doubled; not yet escaped as a string value.
std::string quoteExecArgument(std::string_view argument);

// The whole desktop entry: the program started with the test, in the results folder,
// named "Знаниметр: " and the title; in the keyboard-only mode, said in the name.
std::string desktopEntry(const Launcher& launcher);

// The exam's desktop entry: `program --exam TESTNAME CLASS [--accessible]`, named
// "Знаниметр: " and the title, "(экзамен)" after it. No working folder: the window of the
// exam mode writes nothing itself.
std::string examDesktopEntry(const ExamLauncher& launcher);

// The launcher's file name, after the test and the results folder, so that each class has
// its own: "znanimetr-geografiya-7Б.desktop". Characters a desktop or a shell could take for
// something else become "-". The keyboard-only mode's adds "-keyboard".
std::string fileName(const std::filesystem::path& test, const std::filesystem::path& resultsFolder,
                     bool keyboardOnly = false);
// The same for an exam's: "znanimetr-exam-geografiya-7Б.desktop".
std::string examFileName(const std::string& testName, const std::string& className,
                         bool keyboardOnly = false);

// Writes the launcher for `request`, `program` being the running executable, into the
// applications folder (XDG_DATA_HOME/applications, made if missing) and, when there is one,
// the desktop folder, and tells where on `out`, and whether a launcher of that name was
// replaced. The checker's report on the test goes to `err` when it finds anything; a test
// with an error gets no launcher. Such a test, a test that is not a file, a results folder
// that cannot be written, a path or title that is not UTF-8 or holds a control character,
// or a launcher that cannot be written is told in Russian on `err`: exit status 1. Makes
// its own QGuiApplication when there is none (the offscreen platform): the checker measures
// texts with the window's fonts.
int run(const LauncherRequest& request, const std::filesystem::path& program, std::ostream& out,
        std::ostream& err);

// The exam's launcher for `request`: the test refused as run() refuses it, then stored in the
// exam store that `paths` lead to (exam::findStore) under a plain name of its own, the class's
// results folder made there (the class's name must be plain), and the launcher written where
// run() writes it. Only a member of the store's group may: anyone else is told how to become
// one. Every refusal is one Russian line on `err`, exit status 1.
int runExam(const LauncherRequest& request, const std::filesystem::path& program,
            const exam::ExamPaths& paths, std::ostream& out, std::ostream& err);

} // namespace launcher
