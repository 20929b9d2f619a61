// The program's command line: one table of commands, from which --help, the parsing and the
// usage errors all come. Every command is parsed the same way, the GNU way: options before
// or after the arguments, "--opt=value" or "--opt value", "--" ends the options.
#pragma once

#include "app/Requests.h"

#include <string>
#include <vector>

namespace app {

// The request of `arguments` (those after the program's name), read before Qt starts, so
// that a usage error is the same with or without a display. --help or --version before a
// "--" wins over everything else. Qt's own options (one dash) are kept, untouched, in the
// request of the quiz's window, in either mode.
Request parseCommandLine(const std::vector<std::string>& arguments);

// Tells a wrong command line on standard error; returns its exit status, 2.
int reportUsageError(const UsageError& error);

} // namespace app
