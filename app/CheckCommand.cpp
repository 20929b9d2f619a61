/*
 * Checks test files and reports either on standard output or in a window. Both functions go
 * through the request's files in order and return 1 if a checked file has an error. The printing
 * one joins all reports into one text and writes it at the end; the windowed one hands its list to
 * the window and asks it for the result afterwards.
 */
#include "app/CheckCommand.h"

#include "app/QtCommandLine.h"
#include "check/CheckWindow.h"
#include "check/LabelFit.h"
#include "check/Report.h"
#include "check/TestChecker.h"
#include "runtime/ShownText.h"
#include "vcl/OpenDialog.h"
#include "vcl/QtTranslations.h"
#include "vcl/TApplication.h"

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

} // namespace

int runCheck(const CheckRequest& request, const char* programName)
{
    // Only the labels' fonts are measured: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before gui is made, so that messages from Qt's own start are filtered too.
    qInstallMessageHandler(quietQtMessages);
    QtCommandLine qt(programName, {});
    QGuiApplication gui(qt.argc(), qt.argv());

    // Needs gui to exist, as Qt's fonts do; one instance serves every file.
    const check::LabelFit labels;
    std::string text;
    bool error = false;
    for (const std::string& file : request.files) {
        const check::TestReport report = check::checkTest(file, labels);
        text += check::formatReport(runtime::shownText(file), report);
        // Stays true once set: an error in the first of three files still gives 1.
        error = error || report.hasError();
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Buffered text may fail only when flushed, so both are tested; 2 then replaces the 0 or 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("znanimetr: стандартный вывод");
        return 2;
    }
    return error ? 1 : 0;
}

int runCheckWindow(const CheckWindowRequest& request, const char* programName)
{
    QtCommandLine qt(programName, {});
    vcl::TApplication application(qt.argc(), qt.argv());
    application.initialize(vcl::TApplication::OnSignal::EndAtOnce);
    vcl::installQtTranslations();

    std::vector<check::CheckedFile> files;
    for (const std::string& file : request.files)
        files.push_back({file, file});
    if (files.empty()) {
        for (const std::string& file :
             vcl::chooseFiles("Проверить тест", std::filesystem::current_path().string()))
            files.push_back({file, std::filesystem::path(file).filename().string()});
    }
    // Still empty after the chooser: nothing was picked, so no window opens.
    if (files.empty())
        return 0;
    check::CheckWindow window(std::move(files));
    window.exec();
    return window.hasError() ? 1 : 0;
}

} // namespace app
