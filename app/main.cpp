// Znanimetr: a multiple-choice test in one window, and the teacher's tools beside it.
#include "app/JournalCommand.h"
#include "launcher/Launcher.h"
#include "runtime/Cp1251.h"
#include "vcl/TApplication.h"
#include "window/Form1Design.h"

#include <filesystem>
#include <iostream>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--launcher") {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        return launcher::run({argv + 2, argv + argc}, error ? "znanimetr" : program, std::cout, std::cerr);
    }
    if (argc > 1 && std::string_view(argv[1]) == "--journal")
        return app::runJournal(argc - 2, argv + 2);
    if (argc > 1 && std::string_view(argv[1]) == "--journal-window")
        return app::runJournalWindow(argv[0]);

    vcl::TApplication application(argc, argv);
    if (argc > 2) {
        std::cerr << "использование: znanimetr [ТЕСТ]\n";
        return 2;
    }
    application.initialize();
    auto& form = application.createForm(window::createForm1);
    // A test named on the command line is the first prompt's default text.
    if (argc == 2)
        form.setTestNameDefault(runtime::utf8ToCp1251(argv[1]));
    return application.run();
}
