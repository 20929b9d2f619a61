// The program's command line: the ways to start it, as --help lists them, and --version.
#pragma once

#include <optional>
#include <string>

namespace app {

// What --help or --version prints when either stands among the arguments (before a "--"),
// as on any GNU program; nothing otherwise.
std::optional<std::string> helpOrVersion(int argc, char** argv);

// Reports a wrong command line on standard error; returns the exit status for it, 2.
int usageError(const std::string& message);

} // namespace app
