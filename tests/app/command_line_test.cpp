// The command line, every command: the arguments, and the request they make or the usage
// error they get; then the form of a usage error as the program prints it.
#include "app/CommandLine.h"
#include "app/Overloaded.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Arguments split at spaces; "_" stands for an empty argument.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> arguments;
    std::istringstream words(line);
    // Reading with >> skips runs of blanks, so an empty argument cannot be written as such, hence
    // the "_". An empty line gives no arguments at all, which is how the table's first quiz row
    // starts the program bare, while "--title=" stays one argument.
    for (std::string word; words >> word;)
        arguments.push_back(word == "_" ? "" : word);
    return arguments;
}

// Names in «», one space between them: {"a.txt", "b.txt"} gives "«a.txt» «b.txt»". No names give
// an empty text, so a bare --check-window is described as "check-window: " with the blank at its
// end.
std::string list(const std::vector<std::string>& names)
{
    std::string text;
    // The text is empty only before the first name, as even an empty name adds its «»; so the
    // separator is never missed or doubled.
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + ("«" + name + "»");
    return text;
}

// Keeps a value not given apart from one given empty: without --title a launcher shows "title -",
// with "--title=" it shows "title «»". A value that is itself a dash would show as "«-»".
std::string orNone(const std::optional<std::string>& value)
{
    return value ? "«" + *value + "»" : "-";
}

// Qt's options as a request holds them.
std::string qt(const std::vector<std::string>& options)
{
    // The blank in front belongs to the result, so callers append it as it is and a request
    // without Qt options gets no trace of them.
    return options.empty() ? "" : " qt " + list(options);
}

// A request as one line: its kind and what it holds.
std::string describe(const app::Request& request)
{
    // std::visit needs one return type from all the lambdas, which is why the two window kinds
    // without fields wrap their literals in std::string. A text request is cut at its first
    // newline; where there is none, find gives npos and substr keeps the whole. The rest of the
    // help can thus change without touching the table.
    return std::visit(
        app::Overloaded{
            [](const app::UsageError& error) { return "usage: " + error.message; },
            [](const app::TextRequest& text) { return "text: " + text.text.substr(0, text.text.find('\n')); },
            [](const app::QuizRequest& quiz) {
                // The order here is fixed whatever the order typed: "--accessible geografiya.txt"
                // and "geografiya.txt --accessible" both come out as "quiz: test «geografiya.txt»
                // keyboard".
                return "quiz: test " + orNone(quiz.test) + (quiz.keyboardOnly ? " keyboard" : "")
                       + qt(quiz.qtOptions);
            },
            [](const app::ExamRequest& exam) {
                // Test and class are plain strings here, not optional ones, so they are quoted
                // without orNone(); leaving one out is a usage error and never gets this far.
                return "exam: «" + exam.test + "» «" + exam.className + "»"
                       + (exam.keyboardOnly ? " keyboard" : "") + qt(exam.qtOptions);
            },
            [](const app::CheckRequest& check) { return "check: " + list(check.files); },
            [](const app::CheckWindowRequest& check) { return "check-window: " + list(check.files); },
            [](const launcher::LauncherRequest& launcher) {
                // The marks follow the title as "keyboard", then "exam", wherever the options
                // stood: "--launcher --exam geo.txt 7Б --title 5А --accessible" ends in "title
                // «5А» keyboard exam".
                return "launcher: «" + launcher.test + "» «" + launcher.resultsFolder + "» title "
                       + orNone(launcher.title) + (launcher.keyboardOnly ? " keyboard" : "")
                       + (launcher.exam ? " exam" : "");
            },
            [](const journal::JournalRequest& journal) {
                // Both options go through orNone(), so "--journal res" gives "journal: «res» test
                // - output -".
                return "journal: «" + journal.folder + "» test " + orNone(journal.testFile) + " output "
                       + orNone(journal.outputBase);
            },
            [](const app::JournalWindowRequest&) { return std::string("journal-window"); },
            [](const app::ExamListRequest&) { return std::string("exam-list"); },
        },
        request);
}

// A row of either table in this file. The pointers own nothing, so rows are to be made of string
// literals or other text that lasts as long as the tests.
struct Case {
    // Split by split() in the parameterised test, but handed to a shell in the tests that run the
    // program; a row for the latter must hold nothing the shell would treat specially.
    const char* arguments;
    // What describe() gives for the parsed arguments or, in the table of
    // AUsageErrorNeedsNoDisplay, the first line the program prints, with its newline.
    const char* request;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of Case.
// Without it a failed row would be shown as the raw bytes of two pointers.
void PrintTo(const Case& row, std::ostream* out)
{
    *out << "znanimetr " << row.arguments;
}

// The rows run as "Commands/CommandLine.…", the plain tests below as "CommandLine.…"; a filter of
// "CommandLine.*" therefore leaves the whole table out.
class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, GivesItsRequestOrItsUsageError)
{
    // The left side is a std::string, so the two are compared by their characters and not as
    // pointers.
    EXPECT_EQ(describe(app::parseCommandLine(split(GetParam().arguments))), GetParam().request);
}

// Only the first line of the help, as describe() cuts a text at its newline.
constexpr const char* kHelp = "text: Знаниметр: тесты с выбором ответа и оценкой по пятибалльной шкале.";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, CommandLine, testing::Values(
    // --help and --version win wherever they stand before a "--".
    Case{"--help", kHelp},
    Case{"--version", "text: znanimetr 1.0"},
    Case{"--check x.txt --version", "text: znanimetr 1.0"},
    Case{"--journal res --output --help", kHelp},
    Case{"--check -- --help", "check: «--help»"},
    Case{"--frobnicate --help", kHelp},
    // The quiz: read whole before Qt starts; Qt's own options (one dash) kept for Qt.
    Case{"", "quiz: test -"},
    Case{"geografiya.txt", "quiz: test «geografiya.txt»"},
    Case{"-- -geografiya.txt", "quiz: test «-geografiya.txt»"},
    Case{"a.txt b.txt", "usage: лишний аргумент «b.txt»"},
    Case{"--accessible", "quiz: test - keyboard"},
    Case{"geografiya.txt --accessible", "quiz: test «geografiya.txt» keyboard"},
    Case{"--accessible geografiya.txt", "quiz: test «geografiya.txt» keyboard"},
    Case{"--accessible=yes", "usage: у --accessible не бывает значения"},
    Case{"-- --accessible", "quiz: test «--accessible»"},
    Case{"-x", "usage: неизвестный параметр «-x»"},
    Case{"--frobnicate", "usage: неизвестный параметр «--frobnicate»"},
    Case{"--platform=offscreen", "usage: неизвестный параметр «--platform»"},
    Case{"geografiya.txt --frobnicate", "usage: неизвестный параметр «--frobnicate»"},
    Case{"-- --frobnicate", "quiz: test «--frobnicate»"},
    // Qt's own options: as given, each with its value, and nothing else.
    Case{"-platform offscreen geografiya.txt", "quiz: test «geografiya.txt» qt «-platform» «offscreen»"},
    Case{"geografiya.txt -style=fusion -reverse", "quiz: test «geografiya.txt» qt «-style=fusion» «-reverse»"},
    Case{"-display :7 -geometry 640x480 --accessible", "quiz: test - keyboard qt «-display» «:7» «-geometry» «640x480»"},
    Case{"-stylesheet a.qss -qwindowtitle Тест -nograb", "quiz: test - qt «-stylesheet» «a.qss» «-qwindowtitle» «Тест» «-nograb»"},
    Case{"-platform -reverse", "quiz: test - qt «-platform» «-reverse»"},
    Case{"geografiya.txt -platform", "usage: после -platform нужно значение"},
    Case{"-platform=offscreen", "usage: неизвестный параметр «-platform=offscreen»"},
    Case{"-reverse=1", "usage: неизвестный параметр «-reverse=1»"},
    Case{"-- -reverse", "quiz: test «-reverse»"},
    // --check
    Case{"--check a.txt b.txt", "check: «a.txt» «b.txt»"},
    Case{"--check", "usage: --check: не указан файл теста"},
    Case{"--check --strict x.txt", "usage: --check: неизвестный параметр «--strict»"},
    Case{"--check --strict=yes x.txt", "usage: --check: неизвестный параметр «--strict»"},
    Case{"--check -x.txt", "usage: --check: неизвестный параметр «-x.txt»"},
    Case{"--check -- -x.txt", "check: «-x.txt»"},
    Case{"--check - x.txt", "check: «-» «x.txt»"},
    Case{"--check --", "usage: --check: не указан файл теста"},
    Case{"--check -platform offscreen x.txt", "usage: --check: неизвестный параметр «-platform»"},
    // --check-window
    Case{"--check-window", "check-window: "},
    Case{"--check-window a.txt -- -b.txt", "check-window: «a.txt» «-b.txt»"},
    Case{"--check-window --all", "usage: --check-window: неизвестный параметр «--all»"},
    // --exam
    Case{"--exam geo.txt 5А", "exam: «geo.txt» «5А»"},
    Case{"--exam --accessible geo.txt 5А", "exam: «geo.txt» «5А» keyboard"},
    Case{"--exam geo.txt 5А --accessible", "exam: «geo.txt» «5А» keyboard"},
    Case{"--exam -- -geo.txt 5А", "exam: «-geo.txt» «5А»"},
    Case{"--exam", "usage: --exam: не указан тест"},
    Case{"--exam geo.txt", "usage: --exam: не указан класс"},
    Case{"--exam a b c", "usage: --exam: лишний аргумент «c»"},
    Case{"--exam a b --accessible=1", "usage: --exam: у --accessible не бывает значения"},
    Case{"--exam a b --platform offscreen", "usage: --exam: неизвестный параметр «--platform»"},
    Case{"--exam a b -platform offscreen", "exam: «a» «b» qt «-platform» «offscreen»"},
    Case{"--exam a -style", "usage: --exam: после -style нужно значение"},
    // --launcher
    Case{"--launcher geo.txt res", "launcher: «geo.txt» «res» title -"},
    Case{"--launcher geo.txt res --title 5А", "launcher: «geo.txt» «res» title «5А»"},
    Case{"--launcher --title=5А geo.txt res", "launcher: «geo.txt» «res» title «5А»"},
    Case{"--launcher geo.txt res --title=", "launcher: «geo.txt» «res» title «»"},
    Case{"--launcher -- -geo.txt res", "launcher: «-geo.txt» «res» title -"},
    Case{"--launcher --accessible geo.txt res", "launcher: «geo.txt» «res» title - keyboard"},
    Case{"--launcher geo.txt res --title 5А --accessible", "launcher: «geo.txt» «res» title «5А» keyboard"},
    Case{"--launcher", "usage: --launcher: не указан файл теста"},
    Case{"--launcher geo.txt", "usage: --launcher: не указана папка результатов"},
    Case{"--launcher a b c", "usage: --launcher: лишний аргумент «c»"},
    Case{"--launcher a b --title", "usage: --launcher: после --title нужно значение"},
    Case{"--launcher a b --colour red", "usage: --launcher: неизвестный параметр «--colour»"},
    // --launcher --exam: the folder's place holds the class's name
    Case{"--launcher geo.txt 7Б --exam", "launcher: «geo.txt» «7Б» title - exam"},
    Case{"--launcher --exam geo.txt 7Б --title 5А --accessible", "launcher: «geo.txt» «7Б» title «5А» keyboard exam"},
    Case{"--launcher geo.txt --exam", "usage: --launcher: не указана папка результатов"},
    Case{"--launcher geo.txt 7Б --exam=yes", "usage: --launcher: у --exam не бывает значения"},
    Case{"--launcher geo.txt 7Б 7В --exam", "usage: --launcher: лишний аргумент «7В»"},
    Case{"--exam-list --launcher geo.txt 7Б", "usage: --exam-list: неизвестный параметр «--launcher»"},
    // --journal
    Case{"--journal res", "journal: «res» test - output -"},
    Case{"--journal res --test geo.txt --output out", "journal: «res» test «geo.txt» output «out»"},
    Case{"--journal res --output=x", "journal: «res» test - output «x»"},
    Case{"--journal --test=geo.txt res", "journal: «res» test «geo.txt» output -"},
    Case{"--journal -- res", "journal: «res» test - output -"},
    Case{"--journal -- --res", "journal: «--res» test - output -"},
    Case{"--journal", "usage: --journal: не указана папка с файлами результатов"},
    Case{"--journal res --test", "usage: --journal: после --test нужно значение"},
    Case{"--journal res --colour", "usage: --journal: неизвестный параметр «--colour»"},
    Case{"--journal a b", "usage: --journal: лишний аргумент «b»"},
    // --journal-window
    Case{"--journal-window", "journal-window"},
    Case{"--journal-window res", "usage: --journal-window: лишний аргумент «res»"},
    Case{"--journal-window --test=x", "usage: --journal-window: неизвестный параметр «--test»"},
    // --exam-list
    Case{"--exam-list", "exam-list"},
    Case{"--exam-list 7Б", "usage: --exam-list: лишний аргумент «7Б»"},
    Case{"--exam-list --all", "usage: --exam-list: неизвестный параметр «--all»"}));
// clang-format on

TEST(CommandLine, ANameNeedNotBeUtf8)
{
    // Not valid UTF-8: D2 opens a two-byte character, but E5 cannot continue one. The "." after
    // \xF2 also ends that escape, which would otherwise take in any hexadecimal digits that
    // followed.
    const std::string name = "\xD2\xE5\xF1\xF2.txt"; // "Тест.txt" in Windows-1251
    // The bytes must come back unchanged, with nothing replaced or refused on the way, first as a
    // plain argument and then as a value behind "=".
    EXPECT_EQ(describe(app::parseCommandLine({"--check", name})), "check: «" + name + "»");
    EXPECT_EQ(describe(app::parseCommandLine({"--journal", "res", "--output=" + name})),
              "journal: «res» test - output «" + name + "»");
}

// What one run of the program leaves to be checked; standard output is thrown away and has no
// place here.
struct Printed {
    // The exit status, or -1 for a run that did not end by exiting.
    int status;
    std::string output;
};

// The program's standard error and exit status, with no display to open.
Printed runProgram(const std::string& arguments)
{
    // The order of the redirections matters: standard error is first sent to the pipe, then
    // standard output alone to /dev/null; the other way round both would be lost. The program's
    // path is quoted so that blanks in it hold, while the arguments are left bare for the shell to
    // split.
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '")
                                + ZNANIMETR_PROGRAM + "' " + arguments + " 2>&1 >/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("popen failed");
    Printed printed{};
    // An int, so that EOF stays distinct from a byte 0xFF. Reading to the end before pclose() also
    // keeps the program from being stuck on a full pipe.
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        printed.output += static_cast<char>(c);
    // Waits for the command to end and gives a status in the form of waitpid(), to be taken apart
    // by the macros below.
    const int status = ::pclose(pipe);
    // WEXITSTATUS means something only after a normal exit. An exit status lies between 0 and 255,
    // so -1 cannot be mistaken for the 2 the tests expect.
    printed.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return printed;
}

TEST(CommandLine, EveryUsageErrorIsToldTheSameWay)
{
    // One wrong command line for the quiz and one for each of the seven commands, so that a
    // command reporting errors in a way of its own is caught.
    for (const char* arguments : {"--frobnicate", "--check", "--check-window --all", "--launcher a b c",
                                  "--exam a", "--journal -x", "--journal-window res", "--exam-list x"}) {
        const Printed printed = runProgram(arguments);
        EXPECT_EQ(printed.status, 2) << arguments;
        // rfind() from position 0 can match only at the very start, so this asks whether the
        // output begins with the prefix.
        EXPECT_EQ(printed.output.rfind("znanimetr: ", 0), 0u) << printed.output;
        EXPECT_TRUE(printed.output.ends_with("\nПодробнее: znanimetr --help\n")) << printed.output;
        // The ending checked above already holds two newlines, so exactly two means that the
        // message itself is one line and nothing else was printed.
        EXPECT_EQ(std::count(printed.output.begin(), printed.output.end(), '\n'), 2) << printed.output;
    }
}

// The quiz's and the exam's own arguments are read before Qt starts: with no display to
// open, a usage error is told as it is with one, not lost in Qt's failure to connect.
TEST(CommandLine, AUsageErrorNeedsNoDisplay)
{
    // The quiz has no command name, so its message follows "znanimetr: " directly; the exam's has
    // "--exam: " in between.
    const Case table[] = {
        {"--accessible=1", "znanimetr: у --accessible не бывает значения\n"},
        {"a.txt b.txt", "znanimetr: лишний аргумент «b.txt»\n"},
        {"-x", "znanimetr: неизвестный параметр «-x»\n"},
        {"a.txt -platform", "znanimetr: после -platform нужно значение\n"},
        {"--exam geo.txt 5А --accessible=1", "znanimetr: --exam: у --accessible не бывает значения\n"},
        {"--exam geo.txt", "znanimetr: --exam: не указан класс\n"},
    };
    for (const Case& row : table) {
        const Printed printed = runProgram(row.arguments);
        EXPECT_EQ(printed.status, 2) << row.arguments;
        // The whole output is compared, so a single line from Qt about the missing display would
        // fail the row too.
        EXPECT_EQ(printed.output, std::string(row.request) + "Подробнее: znanimetr --help\n")
            << row.arguments;
    }
}

} // namespace
