#include "app/JournalCommand.h"

#include "app/QtCommandLine.h"
#include "journal/MakeJournal.h"
#include "journal/ProgressLines.h"
#include "runtime/FileNames.h"
#include "runtime/ShownText.h"

#include "vcl/OpenDialog.h"
#include "vcl/QtTranslations.h"
#include "vcl/TApplication.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>
#include <filesystem>

namespace app {
namespace {

constexpr const char* kCommand = "znanimetr";
// The journal is written, but without some of the folder's files.
constexpr int kSomeFilesSkipped = 3;

// Goes to standard error, which leaves standard output to the list of written files. Neither a
// skipped file nor a pupil with another test's questions changes the exit status.
void reportSkipped(const journal::ClassJournal& made, const journal::JournalRequest& request)
{
    // Names from the folder, as every other text: no control character reaches the terminal.
    using runtime::shownText;
    for (const journal::SkippedFile& file : made.skipped)
        std::fprintf(stderr, "%s: %s: пропущен: %s\n", kCommand, shownText(file.name).c_str(),
                     shownText(file.why).c_str());
    for (const journal::PupilRow& row : made.pupils) {
        // The message dereferences the optional testFile, so otherTest may be set only when the
        // request named a test.
        if (row.otherTest)
            std::fprintf(stderr, "%s: %s: вопросы не из теста «%s», в таблицу вопросов не включён\n",
                         kCommand, shownText(row.name).c_str(), shownText(*request.testFile).c_str());
    }
}

// One line a file written, with its full path, so the teacher knows where to look.
void reportWritten(const journal::JournalMade& made)
{
    // Holds pointers into `made` instead of copies, so the table must not outlive it. The order
    // here is the order of the printed lines.
    const std::pair<const std::string*, const char*> files[] = {
        {&made.xlsxPath, "таблица для LibreOffice Calc и Excel"},
        {&made.htmlPath, "страница для браузера и печати"},
        {&made.csvPath, "таблица CSV"},
    };
    for (const auto& [path, what] : files)
        std::printf("Записан файл %s — %s\n", runtime::shownPath(*path).c_str(), what);
}

// The name chosen for the page without its extension: the three files are BASE.html,
// BASE.csv and BASE.xlsx.
std::string outputBase(const std::string& chosen)
{
    // Only a last extension from the list is cut: "9A.html" gives "9A", but "Class 9.1" stays
    // whole because ".1" belongs to the name. Cutting any extension would turn it into "Class 9".
    const std::filesystem::path path(chosen);
    for (const char* extension : {".html", ".htm", ".csv", ".xlsx"})
        if (path.extension() == extension)
            return std::filesystem::path(path).replace_extension().string();
    return chosen;
}

} // namespace

int runJournal(const journal::JournalRequest& request)
{
    try {
        const journal::JournalMade made = journal::makeJournal(request,
                                                               journal::progressLines(stderr, kCommand));
        reportSkipped(made.journal, request);
        reportWritten(made);
        // Last, after the files written: how many files the journal lacks, and why.
        if (const std::string skipped = journal::skipSummary(made.journal.skipCounts); !skipped.empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", kCommand, runtime::shownText(skipped).c_str());
            return kSomeFilesSkipped;
        }
    } catch (const journal::JournalError& error) {
        std::fprintf(stderr, "%s: %s\n", kCommand, error.what());
        return 1;
    }
    return 0;
}

int runJournalWindow(const char* programName)
{
    QtCommandLine qt(programName, {});
    vcl::TApplication application(qt.argc(), qt.argv());
    application.initialize(vcl::TApplication::OnSignal::EndAtOnce);
    vcl::installQtTranslations();
    const QString title = QString::fromUtf8("Журнал класса");

    const std::string folder = vcl::chooseFolder("Журнал класса: папка с файлами результатов",
                                                 QDir::currentPath().toStdString());
    if (folder.empty())
        return 0;
    // Without a test the journal has no table of questions.
    const vcl::OptionalFile test = vcl::chooseOptionalFile("Файл теста для таблицы вопросов", folder,
                                                           "Без теста");
    if (test.answer == vcl::OptionalFile::Answer::Cancelled)
        return 0;

    // Where the three files go: the home folder first, named after the class's folder.
    const std::string suggested = (std::filesystem::path(QDir::homePath().toStdString())
                                   / ("Журнал " + std::filesystem::path(folder).filename().string()
                                      + ".html"))
                                      .string();
    const std::string page = vcl::chooseNewFile("Журнал класса: куда сохранить", suggested,
                                                "Страница журнала; таблицы лягут рядом (*.html)");
    if (page.empty())
        return 0;

    journal::JournalRequest request;
    request.folder = folder;
    if (test.answer == vcl::OptionalFile::Answer::Chosen)
        request.testFile = test.path;
    request.outputBase = outputBase(page);
    try {
        const journal::JournalMade made = journal::makeJournal(request, {});
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(made.htmlPath)))) {
            QMessageBox::warning(nullptr, title,
                                 QString::fromUtf8("Журнал записан, но не открылся в браузере: ")
                                     + QString::fromStdString(runtime::shownText(made.htmlPath)));
        }
    } catch (const journal::JournalError& error) {
        QMessageBox::critical(nullptr, title, QString::fromUtf8(error.what()));
        return 1;
    }
    return 0;
}

} // namespace app
