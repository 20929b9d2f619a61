#include "launcher/Launcher.h"

#include "runtime/Cp1251.h"
#include "runtime/WholeFile.h"

#include <QFile>
#include <QStandardPaths>

#include <cstring>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher {
namespace {

namespace fs = std::filesystem;

// The prompt's field takes at most this many characters.
constexpr std::size_t kMaxTestNameLength = 255;

constexpr std::string_view kUsage =
    "использование: znanimetr --launcher ТЕСТ ПАПКА_РЕЗУЛЬТАТОВ [--title НАЗВАНИЕ] [--accessible]\n";

// The keyboard-only mode's launcher: its option, what its name adds, what its file name adds.
constexpr std::string_view kKeyboardOnlyOption = "--accessible";
constexpr std::string_view kKeyboardOnlyTitle = " (управление с клавиатуры)";
constexpr std::string_view kKeyboardOnlyFile = "-keyboard";

// The characters of an Exec argument that make it need quotes, and those that need a
// backslash inside them.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// An absolute path without "." and ".." and without a trailing slash.
fs::path absolutePath(const std::string& name)
{
    fs::path path = fs::absolute(fs::path(name)).lexically_normal();
    if (path.filename().empty() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

std::string quoted(const fs::path& path)
{
    return "«" + path.string() + "»";
}

fs::path standardFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return folder.isEmpty() ? fs::path() : fs::path(QFile::encodeName(folder).toStdString());
}

// Why `test` cannot be the launcher's test, or nothing.
std::string testProblem(const fs::path& test)
{
    std::error_code error;
    const fs::file_status status = fs::status(test, error);
    if (!fs::exists(status))
        return "тест " + quoted(test) + " не найден";
    if (!fs::is_regular_file(status))
        return quoted(test) + " — не файл теста";
    const std::string name = runtime::utf8ToCp1251(test.string());
    if (runtime::cp1251ToUtf8(name) != test.string())
        return "в пути к тесту " + quoted(test) +
               " есть знаки, которых нет в кодировке Windows-1251: программа не откроет такой тест";
    if (name.size() > kMaxTestNameLength)
        return "путь к тесту " + quoted(test) + " длиннее " + std::to_string(kMaxTestNameLength) +
               " знаков: он не поместится в поле названия теста";
    return {};
}

// Why results cannot be written into `folder`, or nothing.
std::string folderProblem(const fs::path& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status))
        return "папка результатов " + quoted(folder) + " не найдена";
    if (!fs::is_directory(status))
        return quoted(folder) + " — не папка";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "в папку результатов " + quoted(folder) + " нельзя записывать";
    return {};
}

} // namespace

std::string escapeValue(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string quoteExecArgument(std::string_view argument)
{
    const bool needsQuotes =
        argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    std::string quotedArgument = needsQuotes ? "\"" : "";
    for (const char c : argument) {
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

std::string desktopEntry(const Launcher& launcher)
{
    const std::string mode = launcher.keyboardOnly ? std::string(kKeyboardOnlyOption) + " " : "";
    const std::string exec = quoteExecArgument(launcher.program.string()) + " " + mode +
                             quoteExecArgument(launcher.test.string());
    const std::string title = launcher.title + std::string(launcher.keyboardOnly ? kKeyboardOnlyTitle : "");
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
}

std::string fileName(const fs::path& test)
{
    std::string stem = test.stem().string();
    for (char& c : stem) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '=' || c == ';' || c == '/')
            c = '-';
    }
    return "znanimetr-" + stem + ".desktop";
}

int run(const std::vector<std::string>& arguments, const fs::path& program, std::ostream& out,
        std::ostream& err)
{
    std::vector<std::string> names;
    std::optional<std::string> title;
    bool keyboardOnly = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--title" && i + 1 < arguments.size() && !title)
            title = arguments[++i];
        else if (arguments[i] == kKeyboardOnlyOption && !keyboardOnly)
            keyboardOnly = true;
        else
            names.push_back(arguments[i]);
    }
    if (names.size() != 2) {
        err << kUsage;
        return 2;
    }

    Launcher launcher{program, absolutePath(names[0]), absolutePath(names[1]), {}, keyboardOnly};
    launcher.title = title.value_or(launcher.test.filename().string());
    for (const std::string& problem : {testProblem(launcher.test), folderProblem(launcher.resultsFolder)}) {
        if (!problem.empty()) {
            err << "znanimetr: " << problem << "\n";
            return 1;
        }
    }

    const std::string entry = desktopEntry(launcher);
    std::string name = fileName(launcher.test);
    // Beside the launcher of the same test in the usual mode.
    if (keyboardOnly)
        name.insert(name.rfind(".desktop"), kKeyboardOnlyFile);
    const fs::path applications = standardFolder(QStandardPaths::ApplicationsLocation);
    std::error_code error;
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
    if (!desktop.empty() && fs::is_directory(desktop, error) && !fs::equivalent(desktop, home, error))
        places.push_back({desktop, 0755});

    for (const Place& place : places) {
        const fs::path path = place.folder / name;
        if (const int failure = runtime::writeWholeFile(path, entry, place.mode); failure != 0) {
            err << "znanimetr: не удалось записать ярлык " << quoted(path) << ": "
                << std::strerror(failure) << "\n";
            return 1;
        }
        out << "Ярлык записан: " << path.string() << "\n";
    }
    return 0;
}

} // namespace launcher
