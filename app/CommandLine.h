// The program's command line: one table of commands, from which --help, the parsing and the
// usage errors all come. Every command is parsed the same way, the GNU way: options before
// or after the arguments, "--opt=value" or "--opt value", "--" ends the options.
#pragma once

#include "app/Requests.h"

#include <string>
#include <variant>
#include <vector>

namespace app {

// The request of `arguments` (those after the program's name). --help or --version before
// a "--" wins over everything else. The quiz's arguments are only screened here for options
// that are neither the quiz's nor a command (Qt's options start with one dash):
// parseQuizArguments reads them once Qt has taken its own out.
Request parseCommandLine(const std::vector<std::string>& arguments);

// The quiz's arguments after Qt's are taken out.
std::variant<UsageError, QuizRequest> parseQuizArguments(const std::vector<std::string>& arguments);

// Tells a wrong command line on standard error; returns its exit status, 2.
int reportUsageError(const UsageError& error);

} // namespace app
