/*
 * Writes desktop entries that start the program with a test, either for a results folder (run) or
 * for a class of the exam store (runExam). Both stop with status 1 at the first problem, pass the
 * test through the checker, build the entry's text and hand it to writeLauncher, which puts it
 * into the applications folder and, where there is one, the desktop folder. runExam also makes the
 * class folder and stores the test before that, because its entry names the test as the store
 * keeps it. The helpers that look for problems return an empty string when there is none.
 */
#include "launcher/Launcher.h"

#include "check/LabelFit.h"
#include "check/Report.h"
#include "check/TestChecker.h"
#include "exam/ExamStore.h"
#include "launcher/StoredTest.h"
#include "runtime/Cp1251.h"
#include "runtime/FileNames.h"
#include "runtime/ShownText.h"
#include "runtime/WholeFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cctype>
#include <cstring>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launcher {
namespace {

namespace fs = std::filesystem;

// The prompt's field takes at most this many characters.
constexpr std::size_t kMaxTestNameLength = 255;

// The keyboard-only mode's launcher: its option, what its name adds, what its file name adds.
constexpr std::string_view kKeyboardOnlyOption = "--accessible";
constexpr std::string_view kKeyboardOnlyTitle = " (управление с клавиатуры)";
constexpr std::string_view kKeyboardOnlyFile = "-keyboard";
// Said after a launcher of the usual mode.
constexpr std::string_view kKeyboardOnlyAdvice =
    "Ярлык с управлением только с клавиатуры (для ученика с экранным "
    "диктором или без мыши) пишет та же команда с --accessible\n";
// The exam's: its window's option, what its name adds.
constexpr std::string_view kExamOption = "--exam";
constexpr std::string_view kExamTitle = "экзамен";

// The characters of an Exec argument that make it need quotes, and those that need a
// backslash inside them.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Each of these is in kReserved too, so an argument that needs a backslash is sure to be in
// quotes. The percent sign is in neither: it is doubled with or without quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// Why `text` cannot stand in a desktop entry, or nothing: it must be UTF-8 and hold no
// control character (those shownText writes out).
std::string textProblem(const std::string& what, const std::string& text)
{
    // A text that shownText leaves unchanged had nothing to write out, so comparing the two is the
    // whole test.
    if (runtime::shownText(text) == text)
        return {};
    return what + " " + runtime::quoted(text)
           + " есть управляющие знаки или байты не в UTF-8: " + "ярлык не может их хранить";
}

// A part of a file name: only what no desktop or shell takes for something else.
std::string fileNamePart(const std::string& text)
{
    // Each other ASCII character becomes one "-": "Тест 5 (а)" gives "Тест-5--а-". A slash is
    // replaced too, so the part cannot lead into another folder. Bytes from 0x80 up are kept,
    // which leaves Cyrillic letters in UTF-8 whole.
    std::string part;
    for (const char c : text) {
        // std::isalnum is undefined for a negative value, which a plain char holding a Cyrillic
        // byte may have.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = byte >= 0x80 || std::isalnum(byte) || c == '.' || c == '_' || c == '-' || c == '+'
                           || c == ',' || c == '@' || c == '%';
        part += plain ? c : '-';
    }
    return part;
}

// The checker's report on the test, and whether it found an error. The checker measures
// texts with the window's fonts: without an application, one is made for the while.
std::pair<std::string, bool> checkedTest(const fs::path& test)
{
    std::unique_ptr<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        // With the offscreen platform the check needs no display. It must be set before the
        // application is made, and it stays set for the rest of the process.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are static and outlast it.
        static int argc = 1;
        static char name[] = "znanimetr";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    const check::TestReport report = check::checkTest(test.string(), check::LabelFit());
    // A report with warnings alone gives a text and false: the caller prints it and still goes on.
    if (report.problems.empty())
        return {{}, false};
    return {check::formatReport(runtime::shownText(test.string()), report), report.hasError()};
}

fs::path standardFolder(QStandardPaths::StandardLocation location)
{
    // An empty answer from Qt means there is no such folder; it is passed on as an empty path,
    // which writeLauncher tests for the desktop.
    const QString folder = QStandardPaths::writableLocation(location);
    return folder.isEmpty() ? fs::path() : fs::path(QFile::encodeName(folder).toStdString());
}

// Why `test` cannot be the launcher's test, or nothing.
std::string testProblem(const fs::path& test)
{
    if (const std::string_view why = runtime::whyNotAFile(test.string()); !why.empty())
        return "тест " + runtime::quoted(test.string()) + ": " + std::string(why);
    // The length is taken in Windows-1251, where a character is one byte; in UTF-8 a Cyrillic
    // letter would count as two. A path of exactly 255 characters still passes.
    if (runtime::utf8ToCp1251(test.string()).size() > kMaxTestNameLength)
        return "путь к тесту " + runtime::quoted(test.string()) + " длиннее "
               + std::to_string(kMaxTestNameLength) + " знаков: он не поместится в поле названия теста";
    return {};
}

// Why results cannot be written into `folder`, or nothing.
std::string folderProblem(const fs::path& folder)
{
    if (const std::string_view why = runtime::notAFolder(runtime::pathKind(folder)); !why.empty())
        return "папка результатов " + runtime::quoted(folder.string()) + ": " + std::string(why);
    // Making a file in a folder takes both the right to write and the right to search it, hence
    // the two flags.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "в папку результатов " + runtime::quoted(folder.string()) + " нельзя записывать";
    return {};
}

bool refusedByChecker(const fs::path& test, std::ostream& err)
{
    // A test the quiz would refuse, or show spoilt, gets no launcher; warnings are told.
    const auto [report, hasError] = checkedTest(test);
    // Printed before the verdict, so that warnings reach the user even when the launcher is then
    // written.
    err << report;
    if (hasError)
        err << "znanimetr: ярлык не записан: в тесте " << runtime::quoted(test.string())
            << " есть ошибки, исправьте их\n";
    return hasError;
}

// Writes the same entry to each place in turn, the applications folder first. A failure ends the
// loop with status 1, and what was written before it stays: an entry may be in the menu though the
// desktop copy failed.
int writeLauncher(const std::string& name, const std::string& entry, std::ostream& out, std::ostream& err)
{
    const fs::path applications = standardFolder(QStandardPaths::ApplicationsLocation);
    std::error_code error;
    // The result is not looked at here; the exit status depends on the writing below.
    fs::create_directories(applications, error);
    struct Place {
        fs::path folder;
        mode_t mode;
    };
    std::vector<Place> places{{applications, 0644}};
    // A desktop folder set to the home folder itself means there is none. Desktops start a
    // launcher from the desktop folder only when it may be executed.
    const fs::path desktop = standardFolder(QStandardPaths::DesktopLocation);
    const fs::path home = standardFolder(QStandardPaths::HomeLocation);
    // Both calls take an error code, so they return false instead of throwing. When the two
    // folders cannot be compared, the desktop is taken as a real one.
    if (!desktop.empty() && fs::is_directory(desktop, error) && !fs::equivalent(desktop, home, error))
        places.push_back({desktop, 0755});

    for (const Place& place : places) {
        const fs::path path = place.folder / name;
        // Asked before the write, after which the file would be there in any case. symlink_status
        // looks at the link itself, so a link that leads nowhere also counts as replaced.
        const bool replaced = fs::exists(fs::symlink_status(path, error));
        if (const int failure = runtime::writeWholeFile(path, entry, place.mode); failure != 0) {
            err << "znanimetr: не удалось записать ярлык " << runtime::quoted(path.string()) << ": "
                << std::strerror(failure) << "\n";
            return 1;
        }
        out << (replaced ? "Ярлык заменён: " : "Ярлык записан: ") << runtime::shownText(path.string())
            << "\n";
    }
    return 0;
}

// Writes the launcher, and after one of the usual mode tells of the keyboard-only one.
int writeLauncher(const std::string& name, const std::string& entry, bool keyboardOnly, std::ostream& out,
                  std::ostream& err)
{
    const int status = writeLauncher(name, entry, out, err);
    if (status == 0 && !keyboardOnly)
        out << kKeyboardOnlyAdvice;
    return status;
}

} // namespace

// Makes one pass, so the backslashes it adds are not escaped again. A line end in a value would
// otherwise end its key and start a new line in the entry.
std::string escapeValue(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        // clang-format off
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
        // clang-format on
    }
    return escaped;
}

// Quotes one argument for Exec. An empty one becomes a pair of quotes, as it would vanish
// otherwise; a b becomes "a b", a$b becomes "a\$b", and 100% becomes 100%% without quotes. The
// result must still go through escapeValue with the rest of the line.
std::string quoteExecArgument(std::string_view argument)
{
    const bool needsQuotes = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    std::string quotedArgument = needsQuotes ? "\"" : "";
    for (const char c : argument) {
        // In Exec a percent sign begins a field code, such as %f for a file, and a doubled one
        // stands for the sign itself. The branches add only what goes before the character; the
        // character follows below.
        if (c == '%')
            quotedArgument += '%';
        else if (needsQuotes && kEscapedInQuotes.find(c) != std::string_view::npos)
            quotedArgument += '\\';
        quotedArgument += c;
    }
    if (needsQuotes)
        quotedArgument += '"';
    return quotedArgument;
}

// Values made from names, titles or paths go through escapeValue, so a new one should too.
std::string desktopEntry(const Launcher& launcher)
{
    const std::string mode = launcher.keyboardOnly ? std::string(kKeyboardOnlyOption) + " " : "";
    // Arguments are quoted one by one here, and the finished line is escaped once as a value
    // below. A reader of the entry undoes these in the opposite order. So a\b is first "a\\b" and
    // then stands in the file as "a\\\\b".
    const std::string exec = quoteExecArgument(launcher.program.string()) + " " + mode
                             + quoteExecArgument(launcher.test.string());
    const std::string title = launcher.title + std::string(launcher.keyboardOnly ? kKeyboardOnlyTitle : "");
    // clang-format off
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + escapeValue("Знаниметр: " + title) + "\n"
           "Comment=" + escapeValue("Тест " + launcher.test.filename().string() +
                                    ", результаты в папке " + launcher.resultsFolder.string()) + "\n"
           "Icon=znanimetr\n"
           "Exec=" + escapeValue(exec) + "\n"
           "Path=" + escapeValue(launcher.resultsFolder.string()) + "\n"
           "Terminal=false\n"
           "Categories=Education;\n"
           "StartupWMClass=znanimetr\n";
    // clang-format on
}

// Gives the program the stored test's name and the class name in place of paths, and sets no Path,
// so the entry names no working folder. Here the keyboard option comes last, after the class; in
// desktopEntry it stands before the test.
std::string examDesktopEntry(const ExamLauncher& launcher)
{
    std::string exec = quoteExecArgument(launcher.program.string()) + " " + std::string(kExamOption) + " "
                       + quoteExecArgument(launcher.testName) + " " + quoteExecArgument(launcher.className);
    if (launcher.keyboardOnly)
        exec += " " + std::string(kKeyboardOnlyOption);
    // Goes in brackets after the title: "(экзамен)", or "(экзамен, управление с клавиатуры)" for
    // the keyboard mode.
    const std::string mode = std::string(kExamTitle)
                             + (launcher.keyboardOnly ? ", управление с клавиатуры" : "");
    // clang-format off
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + escapeValue("Знаниметр: " + launcher.title + " (" + mode + ")") + "\n"
           "Comment=" + escapeValue("Экзамен: тест " + launcher.testName + ", класс " + launcher.className) + "\n"
           "Icon=znanimetr\n"
           "Exec=" + escapeValue(exec) + "\n"
           "Terminal=false\n"
           "Categories=Education;\n"
           "StartupWMClass=znanimetr\n";
    // clang-format on
}

// Test "Физика 7.txt" and class "7А" give "znanimetr-exam-Физика-7-7А.desktop". The same test,
// class and mode give the same name, so making the launcher again replaces the old one, while the
// keyboard one gets a file of its own.
std::string examFileName(const std::string& testName, const std::string& className, bool keyboardOnly)
{
    return "znanimetr-exam-" + fileNamePart(fs::path(testName).stem().string()) + "-"
           + fileNamePart(className) + (keyboardOnly ? std::string(kKeyboardOnlyFile) : "") + ".desktop";
}

std::string fileName(const fs::path& test, const fs::path& resultsFolder, bool keyboardOnly)
{
    // stem drops the last extension, so tests that differ only in it share this part of the name.
    std::string name = "znanimetr-" + fileNamePart(test.stem().string());
    // A path that ends in a slash has an empty filename; the folder and its hyphen are then left
    // out.
    if (const std::string folder = resultsFolder.filename().string(); !folder.empty())
        name += "-" + fileNamePart(folder);
    if (keyboardOnly)
        name += kKeyboardOnlyFile;
    return name + ".desktop";
}

int run(const LauncherRequest& request, const fs::path& program, std::ostream& out, std::ostream& err)
{
    Launcher launcher{program,
                      runtime::shownPath(request.test),
                      runtime::shownPath(request.resultsFolder),
                      {},
                      request.keyboardOnly};
    // Without a title of the user's own the launcher is called by the test's file name, extension
    // included.
    launcher.title = request.title.value_or(launcher.test.filename().string());
    // The whole list is built before the loop starts, so every check runs even when the first one
    // fails. The user is told only the first problem in this order.
    for (const std::string& problem :
         {textProblem("в пути к тесту", launcher.test.string()),
          textProblem("в пути к папке результатов", launcher.resultsFolder.string()),
          textProblem("в названии", launcher.title), textProblem("в пути к программе", program.string()),
          testProblem(launcher.test), folderProblem(launcher.resultsFolder)}) {
        if (!problem.empty()) {
            err << "znanimetr: " << problem << "\n";
            return 1;
        }
    }
    // Comes after testProblem, so the checker is given only a path that has passed as a file.
    if (refusedByChecker(launcher.test, err))
        return 1;
    return writeLauncher(fileName(launcher.test, launcher.resultsFolder, launcher.keyboardOnly),
                         desktopEntry(launcher), launcher.keyboardOnly, out, err);
}

// Everything that can refuse the request by its texts, the store, the membership or the test comes
// before makeClassFolder, the first step that changes the store. A failure in a later step does
// not undo the earlier ones: the class folder or the stored test remains.
int runExam(const LauncherRequest& request, const fs::path& program, const exam::ExamPaths& paths,
            std::ostream& out, std::ostream& err)
{
    const fs::path test = runtime::shownPath(request.test);
    // In the exam mode this field of the request holds the class name, not a folder.
    const std::string& className = request.resultsFolder;
    // Returns the exit status, so that a check can report and leave in one statement.
    const auto refuse = [&](const std::string& problem) {
        err << "znanimetr: " << problem << "\n";
        return 1;
    };
    for (const std::string& problem :
         {textProblem("в пути к тесту", test.string()), textProblem("в названии", request.title.value_or("")),
          textProblem("в пути к программе", program.string()), classNameProblem(className).value_or("")}) {
        if (!problem.empty())
            return refuse(problem);
    }
    auto found = exam::findStore(paths);
    if (const auto* problem = std::get_if<std::string>(&found))
        return refuse(*problem);
    // A reference into found, which must live as long as store is used.
    const exam::Store& store = std::get<exam::Store>(found);
    if (const auto problem = membershipProblem(store, paths.group))
        return refuse(*problem);
    if (const std::string problem = testProblem(test); !problem.empty())
        return refuse(problem);
    if (refusedByChecker(test, err))
        return 1;

    // Holds either a problem's text or a bool: true when the folder was made now, false when it
    // was there already. Both outcomes go on.
    auto made = makeClassFolder(store, className);
    if (const auto* problem = std::get_if<std::string>(&made))
        return refuse(*problem);
    out << (std::get<bool>(made) ? "Папка класса создана: " : "Папка класса уже есть: ")
        << runtime::shownText(store.classDir(className)) << "\n";

    auto stored = storeTest(store, test);
    if (const auto* problem = std::get_if<std::string>(&stored))
        return refuse(*problem);
    const StoredTest& kept = std::get<StoredTest>(stored);
    const std::string storedPath = runtime::shownText(store.testsDir() + "/" + kept.name);
    // Another test already has the name, so the user is told the new one. From here on kept.name
    // is used, as the test's own file name would lead to the other test.
    if (kept.renamed)
        out << "В хранилище уже есть другой тест " << runtime::quoted(storedName(test).value_or(""))
            << ", этот сохранён как " << runtime::quoted(kept.name) << "\n";
    out << (kept.alreadyThere ? "Тест уже в хранилище: " : "Тест сохранён в хранилище: ") << storedPath
        << "\n";
    // Without a title the stored name is shown, so a renamed test appears under its new name.
    const ExamLauncher launcher{program, kept.name, className, request.title.value_or(kept.name),
                                request.keyboardOnly};
    return writeLauncher(examFileName(kept.name, className, request.keyboardOnly), examDesktopEntry(launcher),
                         request.keyboardOnly, out, err);
}

} // namespace launcher
