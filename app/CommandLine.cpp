#include "app/CommandLine.h"

#include "app/QtOptions.h"
#include "runtime/FileNames.h"
#include "runtime/Utf8Length.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>

namespace app {
namespace {

// One option of a command: --NAME, or --NAME VALUE when it has a value's name.
struct Option {
    const char* name;
    const char* valueName;
    const char* description;
    std::function<void(Request&, std::string&&)> set;
};

// One positional argument of a command.
struct Positional {
    const char* name;
    // Told when the argument is left out; nothing when it may be.
    const char* missing;
    // It takes every argument that is left.
    bool many;
    std::function<void(Request&, std::vector<std::string>&&)> set;
};

struct Command {
    // "--check"; the quiz, started without a command, has none.
    const char* name;
    const char* description;
    Request request;
    std::vector<Option> options;
    std::vector<Positional> positionals;
    // Where its request keeps Qt's own options; none for a command that takes none.
    std::function<void(Request&, std::string&&)> qtOption = nullptr;
};

template <class R>
Option valued(const char* name, const char* valueName, const char* description,
              std::optional<std::string> R::*field)
{
    return {name, valueName, description, [field](Request& request, std::string&& value) {
                std::get<R>(request).*field = std::move(value);
            }};
}

template <class R>
Option flag(const char* name, const char* description, bool R::*field)
{
    return {name, nullptr, description,
            [field](Request& request, std::string&&) { std::get<R>(request).*field = true; }};
}

template <class R>
Positional one(const char* name, const char* missing, std::string R::*field)
{
    return {name, missing, false, [field](Request& request, std::vector<std::string>&& values) {
                std::get<R>(request).*field = std::move(values.front());
            }};
}

template <class R>
Positional optionalOne(const char* name, std::optional<std::string> R::*field)
{
    return {name, nullptr, false, [field](Request& request, std::vector<std::string>&& values) {
                std::get<R>(request).*field = std::move(values.front());
            }};
}

template <class R>
Positional many(const char* name, const char* missing, std::vector<std::string> R::*field)
{
    return {name, missing, true, [field](Request& request, std::vector<std::string>&& values) {
                std::get<R>(request).*field = std::move(values);
            }};
}

// A window's command: Qt's own options go into its request's qtOptions.
template <class R>
std::function<void(Request&, std::string&&)> forQt()
{
    return [](Request& request, std::string&& option) {
        std::get<R>(request).qtOptions.push_back(std::move(option));
    };
}

using journal::JournalRequest;
using launcher::LauncherRequest;

// Every way to start the program, in the order --help lists them. A new option is one line in
// its command's options (valued() or flag(), with the request's field it fills); a new
// command is one entry here, with its request in Requests.h and its handler in main.cpp.
// Qt's own options (one dash, app/QtOptions.h) are taken by the commands that open the quiz's
// window and told unknown by the others.
const std::vector<Command>& commands()
{
    // clang-format off
    static const std::vector<Command> table = {
        {nullptr, "пройти тест в окне; ТЕСТ уже стоит в поле названия", QuizRequest{},
         {flag("accessible", "управление только с клавиатуры", &QuizRequest::keyboardOnly)},
         {optionalOne("ТЕСТ", &QuizRequest::test)},
         forQt<QuizRequest>()},
        {"--exam", "экзамен: тест и результаты хранит программа, ученику они недоступны", ExamRequest{},
         {flag("accessible", "управление только с клавиатуры", &ExamRequest::keyboardOnly)},
         {one("ТЕСТ", "не указан тест", &ExamRequest::test),
          one("КЛАСС", "не указан класс", &ExamRequest::className)},
         forQt<ExamRequest>()},
        {"--launcher", "записать ярлык: этот тест, результаты в ПАПКЕ", LauncherRequest{},
         {valued("title", "НАЗВАНИЕ", "название ярлыка; без него имя файла теста", &LauncherRequest::title),
          flag("accessible", "ярлык теста с управлением только с клавиатуры", &LauncherRequest::keyboardOnly),
          flag("exam", "ярлык экзамена: тест сохраняется в хранилище, ПАПКА — имя класса", &LauncherRequest::exam)},
         {one("ТЕСТ", "не указан файл теста", &LauncherRequest::test),
          one("ПАПКА", "не указана папка результатов", &LauncherRequest::resultsFolder)}},
        {"--check", "проверить тесты: ошибки и предупреждения по строкам", CheckRequest{},
         {},
         {many("ФАЙЛ", "не указан файл теста", &CheckRequest::files)}},
        {"--check-window", "то же в окне; без ФАЙЛА сначала выбрать файлы", CheckWindowRequest{},
         {},
         {many("ФАЙЛ", nullptr, &CheckWindowRequest::files)}},
        {"--journal", "журнал класса из файлов результатов: таблица, страница и CSV", JournalRequest{},
         {valued("test", "ТЕСТ", "добавить таблицу вопросов этого теста", &JournalRequest::testFile),
          valued("output", "ИМЯ", "куда записать журнал: ИМЯ.xlsx, ИМЯ.html и ИМЯ.csv; без него journal в текущей папке", &JournalRequest::outputBase)},
         {one("ПАПКА", "не указана папка с файлами результатов", &JournalRequest::folder)}},
        {"--journal-window", "то же из окон выбора; журнал открывается в браузере", JournalWindowRequest{}, {}, {}},
        {"--exam-list", "показать тесты и классы в хранилище экзамена", ExamListRequest{}, {}, {}},
    };
    // clang-format on
    return table;
}

const Command& quizCommand()
{
    return commands().front();
}

// The two options every command knows; they win wherever they stand before a "--".
constexpr std::string_view kHelp = "--help";
constexpr std::string_view kVersion = "--version";

// Where the descriptions begin.
constexpr std::size_t kColumn = 38;

// `left`, then `description` from the column on; a long `left` puts it on a line of its own.
std::string helpLine(const std::string& left, const char* description)
{
    const std::size_t width = runtime::utf8Length(left);
    const std::string gap = width + 2 > kColumn ? "\n" + std::string(kColumn, ' ')
                                                : std::string(kColumn - width, ' ');
    return left + gap + description + "\n";
}

std::string optionSynopsis(const Option& option)
{
    return std::string("--") + option.name + (option.valueName ? std::string(" ") + option.valueName : "");
}

std::string synopsis(const Command& command)
{
    std::string text = command.name ? command.name : "";
    for (const Positional& positional : command.positionals) {
        std::string shown = std::string(positional.name) + (positional.many ? "..." : "");
        if (!positional.missing)
            shown = "[" + shown + "]";
        text += (text.empty() ? "" : " ") + shown;
    }
    for (const Option& option : command.options)
        text += " [" + optionSynopsis(option) + "]";
    return text;
}

std::string helpText()
{
    std::string text = "Знаниметр: тесты с выбором ответа и оценкой по пятибалльной шкале.\n\n";
    text += "Использование:\n";
    for (const Command& command : commands()) {
        text += helpLine("  znanimetr " + synopsis(command), command.description);
        for (const Option& option : command.options)
            text += helpLine("      " + optionSynopsis(option), option.description);
    }
    text += helpLine("  znanimetr --help", "показать эту справку и выйти");
    text += helpLine("  znanimetr --version", "показать версию и выйти");
    text += "\nПроверка (--check) завершается с кодом 0, если ошибок нет (предупреждения\n"
            "допустимы), 1, если в каком-нибудь файле есть ошибка, и 2 при неверном вызове.\n";
    text += "Журнал (--journal) завершается с кодом 0, если прочитаны все файлы папки, 3, если\n"
            "журнал записан, но какие-то файлы пропущены, 1, если он не составлен, и 2 при\n"
            "неверном вызове.\n";
    return text;
}

// How the command is named in its usage errors.
std::string prefix(const Command& command)
{
    return command.name ? std::string(command.name) + ": " : "";
}

// Where among `command`'s options --NAME is.
const Option* findOption(const Command& command, std::string_view name)
{
    const auto found = std::find_if(command.options.begin(), command.options.end(),
                                    [&](const Option& option) { return option.name == name; });
    return found == command.options.end() ? nullptr : &*found;
}

// Fills the positional arguments `given` into `request`, in the command's order.
std::optional<UsageError> fillPositionals(const Command& command, std::vector<std::string>&& given,
                                          Request& request)
{
    std::size_t next = 0;
    for (const Positional& positional : command.positionals) {
        if (next == given.size()) {
            if (positional.missing)
                return UsageError{prefix(command) + positional.missing};
            continue;
        }
        const std::size_t end = positional.many ? given.size() : next + 1;
        positional.set(request, {std::make_move_iterator(given.begin() + static_cast<std::ptrdiff_t>(next)),
                                 std::make_move_iterator(given.begin() + static_cast<std::ptrdiff_t>(end))});
        next = end;
    }
    if (next < given.size())
        return UsageError{prefix(command) + "лишний аргумент " + runtime::quoted(given[next])};
    return std::nullopt;
}

// The command's request from its arguments (those after its name), or the first thing wrong
// with them, in one pass: "--NAME", "--NAME=VALUE", "--NAME VALUE", Qt's options where the
// command takes them, "--" before arguments that only look like options.
Request parse(const Command& command, const std::vector<std::string>& arguments)
{
    Request request = command.request;
    std::vector<std::string> given;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            given.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!argument.starts_with("--")) {
            const QtOption qt = command.qtOption ? qtOption(argument) : QtOption::None;
            if (qt == QtOption::None)
                return UsageError{prefix(command) + "неизвестный параметр " + runtime::quoted(argument)};
            if (qt == QtOption::WithValue && at + 1 == arguments.size())
                return UsageError{prefix(command) + "после " + argument + " нужно значение"};
            command.qtOption(request, std::string(argument));
            if (qt == QtOption::WithValue)
                command.qtOption(request, std::string(arguments[++at]));
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const Option* option = findOption(command, std::string_view(name).substr(2));
        if (!option)
            return UsageError{prefix(command) + "неизвестный параметр " + runtime::quoted(name)};
        if (!option->valueName) {
            if (equals != std::string::npos)
                return UsageError{prefix(command) + "у " + name + " не бывает значения"};
            option->set(request, {});
        } else if (equals != std::string::npos) {
            option->set(request, argument.substr(equals + 1));
        } else if (at + 1 < arguments.size()) {
            option->set(request, std::string(arguments[++at]));
        } else {
            return UsageError{prefix(command) + "после " + argument + " нужно значение"};
        }
    }
    if (auto error = fillPositionals(command, std::move(given), request))
        return std::move(*error);
    return request;
}

} // namespace

Request parseCommandLine(const std::vector<std::string>& arguments)
{
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    const auto text = std::find_if(arguments.begin(), optionsEnd, [](const std::string& argument) {
        return argument == kHelp || argument == kVersion;
    });
    if (text != optionsEnd)
        return TextRequest{*text == kHelp ? helpText() : "znanimetr " ZNANIMETR_VERSION "\n"};
    for (const Command& command : commands()) {
        if (command.name && !arguments.empty() && arguments.front() == command.name)
            return parse(command, {arguments.begin() + 1, arguments.end()});
    }
    return parse(quizCommand(), arguments);
}

int reportUsageError(const UsageError& error)
{
    std::fprintf(stderr, "znanimetr: %s\nПодробнее: znanimetr --help\n", error.message.c_str());
    return 2;
}

} // namespace app
