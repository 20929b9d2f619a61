#include "journal/MakeJournal.h"

#include "journal/CsvWriter.h"
#include "journal/HtmlWriter.h"
#include "journal/TestQuestions.h"
#include "runtime/Cp1251.h"
#include "runtime/ShownText.h"
#include "runtime/WholeFile.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace journal {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& name)
{
    return "«" + runtime::shownText(name) + "»";
}

// Writes `bytes` whole as `path`, or says why not.
void writeWhole(const std::string& path, const std::string& bytes)
{
    if (const int error = runtime::writeWholeFile(path, bytes, 0644))
        throw JournalError("не записан файл " + quoted(path) + ": " + std::strerror(error));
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

// Refuses to write where another user could swap the files for links or others of theirs.
void checkOutputFolder(const fs::path& base)
{
    const std::string folder = base.has_parent_path() ? base.parent_path().string() : ".";
    if (runtime::othersMayReplaceFilesIn(folder))
        throw JournalError("журнал не записан: в папке " + quoted(shownFolder(folder))
                           + " могут менять файлы другие пользователи, и они подменили бы его; "
                             "укажите --output в своей папке, например --output ~/журнал");
}

std::string nowMinute()
{
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return localMinute(now);
}

JournalMade make(const JournalRequest& request, const Progress& progress)
{
    std::error_code code;
    if (!fs::is_directory(request.folder, code))
        throw JournalError("папка " + quoted(request.folder) + " не найдена");
    std::optional<std::vector<TestQuestion>> test;
    if (request.testFile)
        test = readTest(*request.testFile);

    // By default in the current folder: the results folder is the pupils' ground.
    const fs::path here = fs::current_path(code);
    const std::string base = request.outputBase.value_or(((code ? fs::path(".") : here) / "journal").string());
    checkOutputFolder(base);
    JournalMade made;
    made.csvPath = base + ".csv";
    made.htmlPath = base + ".html";

    // The journal's own files, when they lie in the folder, are not results; nor is the test.
    std::vector<std::string> notRead;
    if (inFolder(base, request.folder)) {
        const std::string name = fs::path(base).filename().string();
        notRead = {name + ".csv", name + ".html"};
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
    } catch (const TooManyFiles&) {
        throw JournalError("папка " + quoted(request.folder) + " не прочитана: в ней больше "
                           + std::to_string(kMaxFolderEntries) + " имён, это не папка результатов класса");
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
    return made;
}

} // namespace

JournalMade makeJournal(const JournalRequest& request, const Progress& progress)
{
    try {
        return make(request, progress);
    } catch (const std::bad_alloc&) {
        throw JournalError("журнал не составлен: не хватило памяти");
    }
}

} // namespace journal
