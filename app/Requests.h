// What each way of starting the program asks for, as the command line gives it.
#pragma once

#include "journal/JournalRequest.h"
#include "launcher/LauncherRequest.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

// znanimetr [TEST]: the quiz.
struct QuizRequest {
    // The first prompt's default text (UTF-8).
    std::optional<std::string> test;
    // --accessible: the keyboard alone chooses the answers and goes on.
    bool keyboardOnly = false;
    // Qt's own options (-platform NAME, -style NAME, ...), for Qt as they were given.
    std::vector<std::string> qtOptions;
};

// --exam TEST CLASS: the quiz in exam mode, the test and the results held by the exam helper.
struct ExamRequest {
    // The stored test's name, the first prompt's default text (UTF-8).
    std::string test;
    // The class whose results folder in the store takes the results file (UTF-8).
    std::string className;
    // --accessible, as for the quiz.
    bool keyboardOnly = false;
    // Qt's own options, as for the quiz.
    std::vector<std::string> qtOptions;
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
    std::variant<UsageError, TextRequest, QuizRequest, ExamRequest, CheckRequest, CheckWindowRequest,
                 launcher::LauncherRequest, journal::JournalRequest, JournalWindowRequest, ExamListRequest>;

} // namespace app
