#include "app/JournalCommand.h"

#include "journal/MakeJournal.h"
#include "journal/ProgressLines.h"

#include "vcl/OpenDialog.h"
#include "vcl/TApplication.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace app {
namespace {

constexpr const char* kCommand = "znanimetr --journal";

// A wrong command line: the ways to start the program are in --help.
int usage(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nПодробнее: znanimetr --help\n", kCommand, message.c_str());
    return 2;
}

void reportSkipped(const journal::ClassJournal& made, const journal::JournalRequest& request)
{
    for (const journal::SkippedFile& file : made.skipped)
        std::fprintf(stderr, "%s: %s: пропущен: %s\n", kCommand, file.name.c_str(), file.why.c_str());
    for (const journal::PupilRow& row : made.pupils) {
        if (row.otherTest)
            std::fprintf(stderr, "%s: %s: вопросы не из теста «%s», в таблицу вопросов не включён\n",
                         kCommand, row.name.c_str(), request.testFile->c_str());
    }
}

// One line a file written, with its full path, so the teacher knows where to look.
void reportWritten(const journal::JournalMade& made)
{
    const std::pair<const std::string*, const char*> files[] = {
        {&made.xlsxPath, "таблица для LibreOffice Calc и Excel"},
        {&made.htmlPath, "страница для браузера и печати"},
        {&made.csvPath, "таблица CSV"},
    };
    for (const auto& [path, what] : files) {
        std::error_code code;
        const std::filesystem::path shown = std::filesystem::absolute(*path, code).lexically_normal();
        std::printf("Записан файл %s — %s\n", (code ? *path : shown.string()).c_str(), what);
    }
}

} // namespace

int runJournal(int argc, char** argv)
{
    journal::JournalRequest request;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--test" || argument == "--output") {
            if (i + 1 == argc)
                return usage("после " + std::string(argument) + " нужно имя файла");
            (argument == "--test" ? request.testFile : request.outputBase) = argv[++i];
        } else if (argument.starts_with("--")) {
            return usage("неизвестный параметр «" + std::string(argument) + "»");
        } else if (request.folder.empty()) {
            request.folder = argument;
        } else {
            return usage("папка указана дважды: «" + std::string(argument) + "»");
        }
    }
    if (request.folder.empty())
        return usage("не указана папка с файлами результатов");

    try {
        const journal::JournalMade made = journal::makeJournal(request, journal::progressLines(stderr, kCommand));
        reportSkipped(made.journal, request);
        reportWritten(made);
    } catch (const journal::JournalError& error) {
        std::fprintf(stderr, "%s: %s\n", kCommand, error.what());
        return 1;
    }
    return 0;
}

int runJournalWindow(char* programName)
{
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    vcl::TApplication application(qtArgc, qtArgv);
    application.initialize();
    const QString title = QString::fromUtf8("Журнал класса");

    const std::string folder = vcl::chooseFolder("Журнал класса: папка с файлами результатов",
                                                 QDir::homePath().toStdString());
    if (folder.empty())
        return 0;
    // Without a test the journal has no table of questions; cancelling is a valid answer.
    const std::string test = vcl::chooseFile("Файл теста для таблицы вопросов (можно не выбирать)", folder);

    journal::JournalRequest request;
    request.folder = folder;
    if (!test.empty())
        request.testFile = test;
    try {
        const journal::JournalMade made = journal::makeJournal(request, {});
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(made.htmlPath)))) {
            QMessageBox::warning(nullptr, title,
                                 QString::fromUtf8("Журнал записан, но не открылся в браузере: ")
                                     + QString::fromStdString(made.htmlPath));
        }
    } catch (const journal::JournalError& error) {
        QMessageBox::critical(nullptr, title, QString::fromUtf8(error.what()));
        return 1;
    }
    return 0;
}

} // namespace app
