/*
 * Passes launcher requests and the exam store's listing on with the standard streams, and returns
 * the resulting status unchanged.
 */
#include "app/LauncherCommand.h"

#include "exam/ExamPaths.h"
#include "launcher/ExamList.h"
#include "launcher/Launcher.h"

#include <filesystem>
#include <iostream>

namespace app {

int runLauncher(const launcher::LauncherRequest& request)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // The link names the running executable however it was started; if it cannot be read, the bare
    // name is used.
    const std::filesystem::path shown = error ? "znanimetr" : program;
    if (request.exam)
        return launcher::runExam(request, shown, exam::compiledExamPaths(), std::cout, std::cerr);
    return launcher::run(request, shown, std::cout, std::cerr);
}

int runExamList()
{
    return launcher::listExamStore(exam::compiledExamPaths(), std::cout, std::cerr);
}

} // namespace app
