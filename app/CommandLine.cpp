#include "app/CommandLine.h"

#include "runtime/FileNames.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>

namespace app {
namespace {

// What a command's arguments are filled into.
using Filled =
    std::variant<QuizRequest, ExamRequest, CheckRequest, CheckWindowRequest, launcher::LauncherRequest,
                 journal::JournalRequest, JournalWindowRequest, ExamListRequest>;

// One option of a command: --NAME, or --NAME VALUE when it has a value's name.
struct Option {
    const char* name;
    const char* valueName;
    const char* description;
    std::function<void(Filled&, std::string&&)> set;
};

// One positional argument of a command.
struct Positional {
    const char* name;
    // Told when the argument is left out; nothing when it may be.
    const char* missing;
    // It takes every argument that is left.
    bool many;
    std::function<void(Filled&, std::vector<std::string>&&)> set;
};

struct Command {
    // "--check"; the quiz, started without a command, has none.
    const char* name;
    const char* description;
    Filled request;
    std::vector<Option> options;
    std::vector<Positional> positionals;
};

template <class R>
Option valued(const char* name, const char* valueName, const char* description,
              std::optional<std::string> R::*field)
{
    return {name, valueName, description, [field](Filled& request, std::string&& value) {
                std::get<R>(request).*field = std::move(value);
            }};
}

template <class R>
Option flag(const char* name, const char* description, bool R::*field)
{
    return {name, nullptr, description,
            [field](Filled& request, std::string&&) { std::get<R>(request).*field = true; }};
}

template <class R>
Positional one(const char* name, const char* missing, std::string R::*field)
{
    return {name, missing, false, [field](Filled& request, std::vector<std::string>&& values) {
                std::get<R>(request).*field = std::move(values.front());
            }};
}

template <class R>
Positional optionalOne(const char* name, std::optional<std::string> R::*field)
{
    return {name, nullptr, false, [field](Filled& request, std::vector<std::string>&& values) {
                std::get<R>(request).*field = std::move(values.front());
            }};
}

template <class R>
Positional many(const char* name, const char* missing, std::vector<std::string> R::*field)
{
    return {name, missing, true, [field](Filled& request, std::vector<std::string>&& values) {
                std::get<R>(request).*field = std::move(values);
            }};
}

using journal::JournalRequest;
using launcher::LauncherRequest;

// Every way to start the program, in the order --help lists them. A new option is one line in
// its command's options (valued() or flag(), with the request's field it fills); a new
// command is one entry here, with its request in Requests.h and its handler in main.cpp.
const std::vector<Command>& commands()
{
    // clang-format off
    static const std::vector<Command> table = {
        {nullptr, "пройти тест в окне; ТЕСТ уже стоит в поле названия", QuizRequest{},
         {flag("accessible", "управление только с клавиатуры", &QuizRequest::keyboardOnly)},
         {optionalOne("ТЕСТ", &QuizRequest::test)}},
        {"--exam", "экзамен: тест и результаты хранит программа, ученику они недоступны", ExamRequest{},
         {flag("accessible", "управление только с клавиатуры", &ExamRequest::keyboardOnly)},
         {one("ТЕСТ", "не указан тест", &ExamRequest::test),
          one("КЛАСС", "не указан класс", &ExamRequest::className)}},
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

std::size_t characters(std::string_view utf8)
{
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// `left`, then `description` from the column on; a long `left` puts it on a line of its own.
std::string helpLine(const std::string& left, const char* description)
{
    const std::size_t width = characters(left);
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
    return text;
}

// Arguments go through Qt's parser byte for byte: a file name need not be valid UTF-8.
QString bytes(const std::string& argument)
{
    return QString::fromLatin1(argument.data(), static_cast<qsizetype>(argument.size()));
}

std::string bytes(const QString& argument)
{
    return argument.toLatin1().toStdString();
}

// How the command is named in its usage errors.
std::string prefix(const Command& command)
{
    return command.name ? std::string(command.name) + ": " : "";
}

// The unknown option `name` as it stands among `arguments`: "--name", or the whole argument
// of one dash it was found in.
std::string shownOption(const QString& name, const std::vector<std::string>& arguments)
{
    std::string longForm = "--" + bytes(name);
    const std::string shortForm = "-" + bytes(name);
    std::string shown = shortForm;
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == longForm || argument.starts_with(longForm + "="))
            return longForm;
        if (!argument.starts_with("--") && argument.starts_with(shortForm) && shown == shortForm)
            shown = argument;
    }
    return shown;
}

// The command's request from its arguments (those after its name), or what is wrong with them.
std::variant<UsageError, Filled> parse(const Command& command, const std::vector<std::string>& arguments)
{
    QCommandLineParser parser;
    for (const Option& option : command.options) {
        if (option.valueName)
            parser.addOption(
                {QString::fromLatin1(option.name), QString(), QString::fromUtf8(option.valueName)});
        else
            parser.addOption(QCommandLineOption(QString::fromLatin1(option.name)));
    }
    QStringList list{QStringLiteral("znanimetr")};
    for (const std::string& argument : arguments)
        list << bytes(argument);
    if (!parser.parse(list)) {
        if (!parser.unknownOptionNames().isEmpty())
            return UsageError{prefix(command) + "неизвестный параметр "
                              + runtime::quoted(shownOption(parser.unknownOptionNames().front(), arguments))};
        // The other failures: a flag given a value, or an option that takes one standing last.
        for (const Option& option : command.options) {
            const std::string name = std::string("--") + option.name;
            for (const std::string& argument : arguments) {
                if (argument == "--")
                    break;
                if (!option.valueName && argument.starts_with(name + "="))
                    return UsageError{prefix(command) + "у " + name + " не бывает значения"};
            }
        }
        return UsageError{prefix(command) + "после " + arguments.back() + " нужно значение"};
    }

    Filled request = command.request;
    for (const Option& option : command.options) {
        const QString name = QString::fromLatin1(option.name);
        if (parser.isSet(name))
            option.set(request, option.valueName ? bytes(parser.value(name)) : std::string());
    }
    std::vector<std::string> given;
    for (const QString& argument : parser.positionalArguments())
        given.push_back(bytes(argument));
    std::size_t next = 0;
    for (const Positional& positional : command.positionals) {
        if (next == given.size()) {
            if (positional.missing)
                return UsageError{prefix(command) + positional.missing};
            continue;
        }
        const std::size_t end = positional.many ? given.size() : next + 1;
        positional.set(request, {given.begin() + static_cast<std::ptrdiff_t>(next),
                                 given.begin() + static_cast<std::ptrdiff_t>(end)});
        next = end;
    }
    if (next < given.size())
        return UsageError{prefix(command) + "лишний аргумент " + runtime::quoted(given[next])};
    return request;
}

Request toRequest(std::variant<UsageError, Filled> parsed)
{
    if (auto* error = std::get_if<UsageError>(&parsed))
        return std::move(*error);
    return std::visit(
        [](auto&& request) -> Request {
            if constexpr (std::is_same_v<std::decay_t<decltype(request)>, QuizRequest>)
                return QuizStart{};
            else
                return std::forward<decltype(request)>(request);
        },
        std::get<Filled>(std::move(parsed)));
}

// Whether `argument` names one of the quiz's own options.
bool isQuizOption(std::string_view argument)
{
    return std::any_of(quizCommand().options.begin(), quizCommand().options.end(), [&](const Option& option) {
        const std::string name = std::string("--") + option.name;
        return argument == name || argument.starts_with(name + "=");
    });
}

} // namespace

Request parseCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == kHelp)
            return TextRequest{helpText()};
        if (argument == kVersion)
            return TextRequest{"znanimetr " ZNANIMETR_VERSION "\n"};
    }
    if (!arguments.empty()) {
        for (const Command& command : commands()) {
            if (command.name && arguments.front() == command.name)
                return toRequest(parse(command, {arguments.begin() + 1, arguments.end()}));
        }
    }
    // The quiz: before Qt sees them, only options of two dashes can be told unknown.
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument.starts_with("--") && !isQuizOption(argument))
            return UsageError{"неизвестный параметр "
                              + runtime::quoted(argument.substr(0, argument.find('=')))};
    }
    return QuizStart{};
}

std::variant<UsageError, QuizRequest> parseQuizArguments(const std::vector<std::string>& arguments)
{
    auto parsed = parse(quizCommand(), arguments);
    if (auto* error = std::get_if<UsageError>(&parsed))
        return std::move(*error);
    return std::get<QuizRequest>(std::get<Filled>(std::move(parsed)));
}

int reportUsageError(const UsageError& error)
{
    std::fprintf(stderr, "znanimetr: %s\nПодробнее: znanimetr --help\n", error.message.c_str());
    return 2;
}

} // namespace app
