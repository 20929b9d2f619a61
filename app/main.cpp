// Znanimetr: a multiple-choice test in one window, and the teacher's tools beside it.
#include "app/CheckCommand.h"
#include "app/CommandLine.h"
#include "app/ExamCommand.h"
#include "app/JournalCommand.h"
#include "app/LauncherCommand.h"
#include "app/Overloaded.h"
#include "app/QtCommandLine.h"
#include "runtime/Cp1251.h"
#include "vcl/TApplication.h"
#include "window/Form1Design.h"
#include "window/KeyboardOnly.h"

#include <csignal>
#include <cstdio>

namespace {

// The quiz in its window, its arguments already read.
int runQuiz(const app::QuizRequest& request, const char* programName)
{
    app::QtCommandLine qt(programName, request.qtOptions);
    vcl::TApplication application(qt.argc(), qt.argv());
    application.initialize(vcl::TApplication::OnSignal::EndTheLoop);
    auto& form = application.createForm(window::createForm1);
    if (request.keyboardOnly)
        window::useKeyboardOnly(form);
    // A test named on the command line is the first prompt's default text.
    if (request.test)
        form.setTestNameDefault(runtime::utf8ToCp1251(*request.test));
    return application.run();
}

} // namespace

// What no command catches (memory running out) ends the program through std::terminate.
int main(int argc, char** argv) // NOLINT(bugprone-exception-escape)
{
    // The teacher's commands end at once on SIGTERM and SIGINT, even when started with them
    // ignored; the quiz's window installs its own handling.
    for (int signal : {SIGTERM, SIGINT})
        std::signal(signal, SIG_DFL);
    return std::visit(
        app::Overloaded{
            [](const app::UsageError& error) { return app::reportUsageError(error); },
            [](const app::TextRequest& text) {
                std::fputs(text.text.c_str(), stdout);
                return std::fflush(stdout) == 0 ? 0 : 2;
            },
            [&](const app::QuizRequest& request) { return runQuiz(request, argv[0]); },
            [&](const app::ExamRequest& request) { return app::runExam(request, argv[0]); },
            [&](const app::CheckRequest& request) { return app::runCheck(request, argv[0]); },
            [&](const app::CheckWindowRequest& request) { return app::runCheckWindow(request, argv[0]); },
            [](const launcher::LauncherRequest& request) { return app::runLauncher(request); },
            [](const journal::JournalRequest& request) { return app::runJournal(request); },
            [&](const app::JournalWindowRequest&) { return app::runJournalWindow(argv[0]); },
            [](const app::ExamListRequest&) { return app::runExamList(); },
        },
        app::parseCommandLine({argv + 1, argv + argc}));
}
