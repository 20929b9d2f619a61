#include "journal/MakeJournal.h"

#include "journal/ChunkedText.h"
#include "journal/CsvWriter.h"
#include "journal/HtmlWriter.h"
#include "journal/TestQuestions.h"
#include "journal/XlsxWriter.h"
#include "runtime/FileNames.h"
#include "runtime/FolderPath.h"
#include "runtime/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <system_error>

namespace journal {
namespace {

namespace fs = std::filesystem;

// `error` is an errno value. The function does not return, so callers need no branch after it.
[[noreturn]] void notWritten(const std::string& path, int error)
{
    throw JournalError("не записан файл " + runtime::quoted(path) + ": " + std::strerror(error));
}

// Where the three files go: the folder of the path asked for, opened once and checked; every
// file is written through it, so whatever its path names later, they go where was checked.
struct OutputFolder {
    runtime::Descriptor folder;
    mode_t mode; // as any new file of the teacher's: 0644 less the umask
};

// Writes `path` whole from what `write` hands on in chunks (never the whole text at once),
// or says why not.
void writeInChunks(const OutputFolder& output, const std::string& path,
                   const std::function<void(ChunkedText&)>& write)
{
    runtime::NewFile file(output.folder.get(), fs::path(path).filename().string(), output.mode);
    if (file.error() != 0)
        notWritten(path, file.error());
    // A failed write is kept by the file and told by the commit.
    ChunkedText text([&](std::string_view chunk) { file.write(chunk); });
    write(text);
    text.finish();
    if (const int error = file.commit())
        notWritten(path, error);
}

// The workbook, made by the library in a new file that replaces `path` only once whole.
void writeWorkbook(const OutputFolder& output, const std::string& path, const ClassJournal& journal,
                   bool withTest)
{
    runtime::NewFile file(output.folder.get(), fs::path(path).filename().string(), output.mode);
    std::string why;
    if (file.error() != 0)
        why = std::strerror(file.error());
    else if (why = writeJournalXlsx(journal, withTest, file.writablePath()); why.empty())
        if (const int error = file.commit())
            why = std::strerror(error);
    if (!why.empty())
        throw JournalError("не записан файл " + runtime::quoted(path) + ": " + why);
}

TestQuestions readTest(const std::string& path)
{
    if (const std::string_view why = runtime::whyNotAFile(path); !why.empty())
        throw JournalError("тест " + runtime::quoted(path) + " не прочитан: " + std::string(why));
    try {
        return readTestQuestions(path);
    } catch (const std::exception& error) {
        throw JournalError("тест " + runtime::quoted(path) + " не прочитан: " + error.what());
    }
}

// Whether `path` names an entry of `folder`.
bool inFolder(const std::string& path, const std::string& folder)
{
    std::error_code code;
    // Made absolute first, so that a bare "journal" has a parent to compare. equivalent compares
    // the folders themselves and not their spelling, so a path through a link or ".." matches too.
    // An error, such as a parent that does not exist, counts as not in the folder.
    const fs::path parent = fs::absolute(path, code).parent_path();
    return fs::equivalent(parent, folder, code);
}

// The folder of `base` as it is shown, opened without a link from the first folder the
// teacher owns down (a pupil who swaps a folder on the way for a link would send the journal
// elsewhere while the path asked for is printed); refused where another user could swap
// the files for links or others of theirs.
OutputFolder openOutputFolder(const fs::path& base)
{
    const fs::path folder = runtime::shownPath(base).parent_path();
    runtime::OpenedFolder opened = runtime::openFolderWithoutLinks(folder);
    const std::string at = runtime::quoted(opened.failedAt.string());
    if (opened.error == ELOOP)
        throw JournalError("журнал не записан: " + at
                           + " — символическая ссылка, а ссылку в своей папке мог подменить кто-то "
                             "другой; укажите --output путём без ссылок");
    if (opened.error != 0)
        throw JournalError("журнал не записан: папка " + at + ": " + std::strerror(opened.error));
    if (runtime::othersMayReplaceFilesIn(opened.folder.get()))
        throw JournalError("журнал не записан: в папке " + runtime::quoted(folder.string())
                           + " могут менять файлы другие пользователи, и они подменили бы его; "
                             "укажите --output в своей папке, например --output ~/журнал");
    return {std::move(opened.folder), runtime::lessTheUmask(0644)};
}

std::string nowMinute()
{
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return russianMinute(now);
}

JournalMade make(const JournalRequest& request, const Progress& progress)
{
    if (const std::string_view why = runtime::notAFolder(runtime::pathKind(request.folder)); !why.empty())
        throw JournalError("папка " + runtime::quoted(request.folder) + ": " + std::string(why));
    std::optional<TestQuestions> test;
    if (request.testFile)
        test = readTest(*request.testFile);

    // By default in the current folder: the results folder is the pupils' ground.
    std::error_code code;
    const fs::path here = fs::current_path(code);
    const std::string base = request.outputBase.value_or(
        ((code ? fs::path(".") : here) / "journal").string());
    const OutputFolder output = openOutputFolder(base);
    JournalMade made;
    made.csvPath = base + ".csv";
    made.htmlPath = base + ".html";
    made.xlsxPath = base + ".xlsx";

    // The journal's own files, when they lie in the folder, are not results; nor is the test.
    std::vector<std::string> notRead;
    if (inFolder(base, request.folder)) {
        const std::string name = fs::path(base).filename().string();
        notRead = {name + ".csv", name + ".html", name + ".xlsx"};
    }
    const bool testInFolder = request.testFile && inFolder(*request.testFile, request.folder);
    if (testInFolder)
        notRead.push_back(fs::path(*request.testFile).filename().string());

    FolderContents folder;
    try {
        folder = readFolder(request.folder, notRead, progress);
    } catch (const std::system_error& error) {
        throw JournalError("папка " + runtime::quoted(request.folder)
                           + " не прочитана: " + std::strerror(error.code().value()));
    }
    if (testInFolder) {
        folder.files.emplace_back();
        folder.files.back().name = notRead.back();
        folder.files.back().unreadable = "это файл теста";
    }
    made.journal = buildJournal(std::move(folder), test ? &test->questions : nullptr,
                                test ? std::optional(test->asked) : std::nullopt);

    PageHeading heading;
    heading.folder = runtime::shownPath(request.folder).string();
    if (request.testFile)
        heading.testName = fs::path(*request.testFile).filename().string();
    heading.madeAt = nowMinute();
    heading.workbook = fs::path(made.xlsxPath).filename().string();
    // The workbook takes longest: made meanwhile.
    auto workbook = std::async(std::launch::async, writeWorkbook, std::cref(output), std::cref(made.xlsxPath),
                               std::cref(made.journal), request.testFile.has_value());
    writeInChunks(output, made.csvPath, [&](ChunkedText& csv) { writeJournalCsv(made.journal, csv); });
    writeInChunks(output, made.htmlPath,
                  [&](ChunkedText& html) { writeJournalHtml(made.journal, heading, html); });
    workbook.get();
    return made;
}

} // namespace

// Memory may run out in any step, the workbook's thread included, since get passes its exception
// on. A JournalError goes through unchanged.
JournalMade makeJournal(const JournalRequest& request, const Progress& progress)
{
    try {
        return make(request, progress);
    } catch (const std::bad_alloc&) {
        throw JournalError("журнал не составлен: не хватило памяти");
    }
}

} // namespace journal
