#include "app/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace app {
namespace {

struct Usage {
    const char* arguments;
    const char* what;
};

// Where the descriptions begin.
constexpr std::size_t kColumn = 38;

// One line a way to start the program.
constexpr Usage kUsages[] = {
    {"[ТЕСТ]", "пройти тест в окне; ТЕСТ уже стоит в поле названия"},
    {"--accessible [ТЕСТ]", "то же, с управлением только с клавиатуры"},
    {"--launcher ТЕСТ ПАПКА [--title НАЗВАНИЕ]", "записать ярлык: этот тест, результаты в ПАПКЕ"},
    {"--check ФАЙЛ...", "проверить тесты: ошибки и предупреждения по строкам"},
    {"--check-window [ФАЙЛ...]", "то же в окне; без ФАЙЛА сначала выбрать файлы"},
    {"--journal ПАПКА [--test ТЕСТ] [--output ИМЯ]", "журнал класса из файлов результатов: ИМЯ.csv и ИМЯ.html"},
    {"--journal-window", "то же из окон выбора; журнал открывается в браузере"},
    {"--help", "показать эту справку и выйти"},
    {"--version", "показать версию и выйти"},
};

// How to start the program, one line a way.
std::string helpText()
{
    std::string text = "Знаниметр: тесты с выбором ответа и оценкой по пятибалльной шкале.\n\n";
    text += "Использование:\n";
    for (const Usage& usage : kUsages) {
        const std::string line = std::string("  znanimetr ") + usage.arguments;
        // Columns count characters, not the bytes of UTF-8.
        const auto width = static_cast<std::size_t>(std::count_if(
            line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        // A long synopsis gets its description on a line of its own.
        const std::string gap = width + 2 > kColumn ? "\n" + std::string(kColumn, ' ')
                                                    : std::string(kColumn - width, ' ');
        text += line + gap + usage.what + "\n";
    }
    text += "\nПроверка (--check) завершается с кодом 0, если ошибок нет (предупреждения\n"
            "допустимы), 1, если в каком-нибудь файле есть ошибка, и 2 при неверном вызове.\n";
    return text;
}

} // namespace

std::optional<std::string> helpOrVersion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "--help")
            return helpText();
        if (argument == "--version")
            return "znanimetr " ZNANIMETR_VERSION "\n";
    }
    return std::nullopt;
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "znanimetr: %s\nПодробнее: znanimetr --help\n", message.c_str());
    return 2;
}

} // namespace app
