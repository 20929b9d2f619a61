// What each way of starting the program asks for, as the command line gives it.
#pragma once

#include "journal/MakeJournal.h"
#include "launcher/Launcher.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

// znanimetr [TEST]: the quiz; its arguments are read once Qt has taken its own out.
struct QuizStart {};

// The quiz's own arguments, Qt's taken out.
struct QuizRequest {
    // The first prompt's default text (UTF-8).
    std::optional<std::string> test;
    // --accessible: the keyboard alone chooses the answers and goes on.
    bool keyboardOnly = false;
};

// --exam TEST CLASS: the quiz in exam mode, the test and the results held by the exam helper.
struct ExamRequest {
    // The stored test's name, the first prompt's default text (UTF-8).
    std::string test;
    // The class whose results folder in the store takes the results file (UTF-8).
    std::string className;
    // --accessible, as for the quiz.
    bool keyboardOnly = false;
};

// --check FILE...: the report on standard output.
struct CheckRequest {
    std::vector<std::string> files;
};

// --check-window [FILE...]: the report in a window; without files a chooser asks first.
struct CheckWindowRequest {
    std::vector<std::string> files;
};

// --journal-window: choosers, then the page in the browser.
struct JournalWindowRequest {};

// --exam-list: the exam store's tests and classes on standard output.
struct ExamListRequest {};

// --help, --version: a text for standard output.
struct TextRequest {
    std::string text;
};

// A wrong command line: the message, told after "znanimetr: " with the line that points to
// --help; exit status 2.
struct UsageError {
    std::string message;
};

using Request =
    std::variant<UsageError, TextRequest, QuizStart, ExamRequest, CheckRequest, CheckWindowRequest,
                 launcher::LauncherRequest, journal::JournalRequest, JournalWindowRequest, ExamListRequest>;

} // namespace app
