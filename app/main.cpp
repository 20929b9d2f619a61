// Znanimetr: a multiple-choice test in one window, and the teacher's tools beside it.
#include "app/CheckCommand.h"
#include "app/CommandLine.h"
#include "app/ExamCommand.h"
#include "app/JournalCommand.h"
#include "exam/ExamPaths.h"
#include "launcher/ExamList.h"
#include "launcher/Launcher.h"
#include "runtime/Cp1251.h"
#include "vcl/TApplication.h"
#include "window/Form1Design.h"
#include "window/KeyboardOnly.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for clang before 17, which deduces no aggregate's arguments (clang-tidy).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The quiz: Qt takes its own options out of the command line first.
int runQuiz(int argc, char** argv)
{
    vcl::TApplication application(argc, argv);
    const auto request = app::parseQuizArguments({argv + 1, argv + argc});
    if (const auto* error = std::get_if<app::UsageError>(&request))
        return app::reportUsageError(*error);
    application.initialize(vcl::TApplication::OnSignal::EndTheLoop);
    auto& form = application.createForm(window::createForm1);
    if (std::get<app::QuizRequest>(request).keyboardOnly)
        window::useKeyboardOnly(form);
    // A test named on the command line is the first prompt's default text.
    if (const auto& test = std::get<app::QuizRequest>(request).test)
        form.setTestNameDefault(runtime::utf8ToCp1251(*test));
    return application.run();
}

int runLauncher(const launcher::LauncherRequest& request)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path shown = error ? "znanimetr" : program;
    if (request.exam)
        return launcher::runExam(request, shown, exam::compiledExamPaths(), std::cout, std::cerr);
    return launcher::run(request, shown, std::cout, std::cerr);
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
        Overloaded{
            [](const app::UsageError& error) { return app::reportUsageError(error); },
            [](const app::TextRequest& text) {
                std::fputs(text.text.c_str(), stdout);
                return std::fflush(stdout) == 0 ? 0 : 2;
            },
            [&](const app::QuizStart&) { return runQuiz(argc, argv); },
            [&](const app::ExamRequest& request) { return app::runExam(request, argc, argv); },
            [&](const app::CheckRequest& request) { return app::runCheck(request, argv[0]); },
            [&](const app::CheckWindowRequest& request) { return app::runCheckWindow(request, argv[0]); },
            [](const launcher::LauncherRequest& request) { return runLauncher(request); },
            [](const journal::JournalRequest& request) { return app::runJournal(request); },
            [&](const app::JournalWindowRequest&) { return app::runJournalWindow(argv[0]); },
            [](const app::ExamListRequest&) {
                return launcher::listExamStore(exam::compiledExamPaths(), std::cout, std::cerr);
            },
        },
        app::parseCommandLine({argv + 1, argv + argc}));
}
