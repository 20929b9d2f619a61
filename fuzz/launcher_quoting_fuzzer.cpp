// Arbitrary arguments through the launcher's quoting, parsed back by the desktop entry
// rules as a desktop reads an Exec key: the string value's escapes first, then the quoting
// of arguments, then "%%". Each must come back as it was, on one line with no raw CR or LF.
// The launcher's file name, made of the same bytes, must be a plain name.
#include "launcher/Launcher.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// A string value's escapes undone; nothing for an escape the rules do not have.
std::optional<std::string> unescapeValue(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return text;
}

// The arguments of an Exec value, or nothing when it breaks the rules: a reserved character
// outside quotes, a backslash inside them before anything but " ` $ \, a field code.
std::optional<std::vector<std::string>> execArguments(std::string_view exec)
{
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < exec.size()) {
        std::string argument;
        if (exec[i] == '"') {
            for (++i;; ++i) {
                if (i == exec.size())
                    return std::nullopt;
                if (exec[i] == '"')
                    break;
                if (exec[i] == '\\') {
                    if (++i == exec.size()
                        || std::string_view("\"`$\\").find(exec[i]) == std::string_view::npos)
                        return std::nullopt;
                }
                argument += exec[i];
            }
            ++i;
        } else {
            for (; i < exec.size() && exec[i] != ' '; ++i) {
                if (kReserved.find(exec[i]) != std::string_view::npos)
                    return std::nullopt;
                argument += exec[i];
            }
        }
        if (i < exec.size() && exec[i++] != ' ')
            return std::nullopt;
        std::string expanded;
        for (std::size_t k = 0; k < argument.size(); ++k) {
            if (argument[k] == '%' && (++k == argument.size() || argument[k] != '%'))
                return std::nullopt;
            expanded += argument[k];
        }
        arguments.push_back(expanded);
    }
    return arguments;
}

// An argument as a command line can pass it: no NUL.
std::string argumentFrom(FuzzedDataProvider& input)
{
    std::string argument = input.ConsumeRandomLengthString(256);
    for (char& c : argument) {
        if (c == '\0')
            c = ' ';
    }
    return argument;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string program = argumentFrom(input);
    const std::string test = argumentFrom(input);

    const std::string line = launcher::escapeValue(launcher::quoteExecArgument(program) + " "
                                                   + launcher::quoteExecArgument(test));
    require(line.find_first_of("\r\n") == std::string::npos, "the value is one line");
    const auto exec = unescapeValue(line);
    require(exec.has_value(), "only the escapes of the rules");
    const auto arguments = execArguments(*exec);
    require(arguments.has_value(), "the Exec value keeps the quoting rules");
    require(*arguments == std::vector<std::string>{program, test}, "the arguments come back as they were");

    const std::string name = launcher::fileName(test, program);
    require(name.starts_with("znanimetr-") && name.ends_with(".desktop"), "the launcher's name");
    for (const char c : name)
        require(c != '/' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a plain file name");
    return 0;
}
