#include "journal/MakeJournal.h"

#include "journal/CsvWriter.h"
#include "journal/HtmlWriter.h"
#include "journal/TestQuestions.h"
#include "journal/XlsxWriter.h"
#include "runtime/Cp1251.h"
#include "runtime/WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace journal {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& name)
{
    return "«" + name + "»";
}

// Writes `bytes` whole as `path`, or says why not.
void writeWhole(const std::string& path, const std::string& bytes)
{
    if (const int error = runtime::writeWholeFile(path, bytes, 0644))
        throw JournalError("не записан файл " + quoted(path) + ": " + std::strerror(error));
}

// Flushes the file or folder `path` to the disk; errno on failure.
int syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// The workbook, made in a private folder beside `path` (where nobody else can put a link
// or a FIFO for the library to open), flushed, then renamed into place.
void writeWorkbook(const std::string& path, const ClassJournal& journal, bool withTest)
{
    std::string work = path + ".XXXXXX";
    if (!::mkdtemp(work.data()))
        throw JournalError("не записан файл " + quoted(path) + ": " + std::strerror(errno));
    const std::string made = work + "/" + fs::path(path).filename().string();
    std::string why = writeJournalXlsx(journal, withTest, made, work);
    if (why.empty()) {
        int error = ::chmod(made.c_str(), 0644) == 0 ? 0 : errno;
        if (error == 0)
            error = syncPath(made, 0);
        if (error == 0 && ::rename(made.c_str(), path.c_str()) != 0)
            error = errno;
        if (error == 0)
            syncPath(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().string(),
                     O_DIRECTORY);
        if (error != 0)
            why = std::strerror(error);
    }
    ::unlink(made.c_str());
    ::rmdir(work.c_str());
    if (!why.empty())
        throw JournalError("не записан файл " + quoted(path) + ": " + why);
}

std::vector<TestQuestion> readTest(const std::string& path)
{
    std::error_code code;
    if (!fs::is_regular_file(path, code))
        throw JournalError("тест " + quoted(path) + " не прочитан: "
                           + (fs::exists(path, code) ? "это не файл" : "нет такого файла"));
    if (runtime::cp1251ToUtf8(runtime::utf8ToCp1251(path)) != path)
        throw JournalError("тест " + quoted(path) + " не прочитан: в имени есть знаки, которых нет в "
                           "Windows-1251; переименуйте файл");
    try {
        return readTestQuestions(path);
    } catch (const std::exception& error) {
        throw JournalError("тест " + quoted(path) + " не прочитан: " + error.what());
    }
}

// Whether `path` names an entry of `folder`.
bool inFolder(const std::string& path, const std::string& folder)
{
    std::error_code code;
    const fs::path parent = fs::absolute(path, code).parent_path();
    return fs::equivalent(parent, folder, code);
}

// The folder as the page names it: absolute, without "." or a final "/".
std::string shownFolder(const std::string& folder)
{
    std::error_code code;
    fs::path shown = fs::absolute(folder, code).lexically_normal();
    if (shown.filename().empty() && shown.has_parent_path() && shown != shown.root_path())
        shown = shown.parent_path();
    return shown.string();
}

std::string nowMinute()
{
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return russianMinute(now);
}

} // namespace

JournalMade makeJournal(const JournalRequest& request, const Progress& progress)
{
    std::error_code code;
    if (!fs::is_directory(request.folder, code))
        throw JournalError("папка " + quoted(request.folder) + " не найдена");
    std::optional<std::vector<TestQuestion>> test;
    if (request.testFile)
        test = readTest(*request.testFile);

    const std::string base = request.outputBase.value_or((fs::path(request.folder) / "journal").string());
    JournalMade made;
    made.csvPath = base + ".csv";
    made.htmlPath = base + ".html";
    made.xlsxPath = base + ".xlsx";

    // The journal's own files, when they lie in the folder, are not results; nor is the test.
    std::vector<std::string> notRead;
    if (inFolder(base, request.folder)) {
        const std::string name = fs::path(base).filename().string();
        const std::string partial(runtime::kPartialSuffix);
        notRead = {name + ".csv",           name + ".html",           name + ".xlsx",
                   name + ".csv" + partial, name + ".html" + partial};
    }
    const bool testInFolder = request.testFile && inFolder(*request.testFile, request.folder);
    if (testInFolder)
        notRead.push_back(fs::path(*request.testFile).filename().string());

    std::vector<FolderFile> files;
    try {
        files = readFolder(request.folder, notRead, progress);
    } catch (const std::system_error& error) {
        throw JournalError("папка " + quoted(request.folder)
                           + " не прочитана: " + std::strerror(error.code().value()));
    }
    if (testInFolder) {
        files.emplace_back();
        files.back().name = notRead.back();
        files.back().unreadable = "это файл теста";
    }
    made.journal = buildJournal(std::move(files), test ? &*test : nullptr);

    PageHeading heading;
    heading.folder = shownFolder(request.folder);
    if (request.testFile)
        heading.testName = fs::path(*request.testFile).filename().string();
    heading.madeAt = nowMinute();
    writeWhole(made.csvPath, journalCsv(made.journal));
    writeWhole(made.htmlPath, journalHtml(made.journal, heading));
    writeWorkbook(made.xlsxPath, made.journal, request.testFile.has_value());
    return made;
}

} // namespace journal
