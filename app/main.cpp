// Znanimetr: a multiple-choice test in one window, and the teacher's tools beside it.
#include "app/CheckCommand.h"
#include "app/CommandLine.h"
#include "app/JournalCommand.h"
#include "launcher/Launcher.h"
#include "runtime/Cp1251.h"
#include "vcl/TApplication.h"
#include "window/Form1Design.h"
#include "window/KeyboardOnly.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (const auto text = app::helpOrVersion(argc, argv)) {
        std::fputs(text->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "--check")
        return app::runCheck(argc - 2, argv + 2, argv[0]);
    if (command == "--check-window")
        return app::runCheckWindow(argc - 2, argv + 2, argv[0]);
    if (command == "--launcher") {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        return launcher::run({argv + 2, argv + argc}, error ? "znanimetr" : program, std::cout, std::cerr);
    }
    if (command == "--journal")
        return app::runJournal(argc - 2, argv + 2);
    if (command == "--journal-window")
        return app::runJournalWindow(argv[0]);
    const bool keyboardOnly = command == "--accessible";
    if (command.starts_with("--") && !keyboardOnly)
        return app::usageError("неизвестный параметр «" + std::string(command) + "»");

    vcl::TApplication application(argc, argv);
    // Qt has taken its own options out by now.
    const int first = keyboardOnly && argc > 1 && std::string_view(argv[1]) == "--accessible" ? 2 : 1;
    if (argc - first > 1)
        return app::usageError("тест указывается один, а названо " + std::to_string(argc - first));
    application.initialize();
    auto& form = application.createForm(window::createForm1);
    if (keyboardOnly)
        window::useKeyboardOnly(form);
    // A test named on the command line is the first prompt's default text.
    if (argc - first == 1)
        form.setTestNameDefault(runtime::utf8ToCp1251(argv[first]));
    return application.run();
}
