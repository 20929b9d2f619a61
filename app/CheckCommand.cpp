#include "app/CheckCommand.h"

#include "check/LabelFit.h"
#include "check/Report.h"
#include "check/TestChecker.h"
#include "runtime/ShownText.h"
#include "vcl/OpenDialog.h"
#include "vcl/TApplication.h"
#include "vcl/TextWindow.h"
#include "window/Form1Layout.h"

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace app {
namespace {

// The report is the whole output: Qt's notes about the session it runs in are not for the
// teacher, its critical messages still are.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "znanimetr: %s\n", message.toLocal8Bit().constData());
}

struct Checked {
    std::string report;
    bool error = false;
};

// `shownNames[i]` is how the report names `files[i]`.
Checked checkFiles(const std::vector<std::string>& files, const std::vector<std::string>& shownNames)
{
    const check::LabelFit labels;
    Checked checked;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const check::TestReport report = check::checkTest(files[i], labels);
        checked.report += check::formatReport(runtime::shownText(shownNames[i]), report);
        checked.error = checked.error || report.hasError();
    }
    return checked;
}

} // namespace

int runCheck(const CheckRequest& request, char* programName)
{
    // Only the labels' fonts are measured: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQtMessages);
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QGuiApplication gui(qtArgc, qtArgv);

    const Checked checked = checkFiles(request.files, request.files);
    std::fwrite(checked.report.data(), 1, checked.report.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("znanimetr: стандартный вывод");
        return 2;
    }
    return checked.error ? 1 : 0;
}

int runCheckWindow(const CheckWindowRequest& request, char* programName)
{

    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    vcl::TApplication application(qtArgc, qtArgv);
    application.initialize();

    std::vector<std::string> files = request.files;
    std::vector<std::string> shownNames = files;
    if (files.empty()) {
        files = vcl::chooseFiles("Проверить тест", std::filesystem::current_path().string());
        shownNames.clear();
        for (const std::string& file : files)
            shownNames.push_back(std::filesystem::path(file).filename().string());
    }
    if (files.empty())
        return 0;
    const Checked checked = checkFiles(files, shownNames);
    vcl::showTextWindow("Проверка теста", checked.report, window::kFormFont);
    return checked.error ? 1 : 0;
}

} // namespace app
