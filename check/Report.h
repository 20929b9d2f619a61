// The checker's report on one file, as compilers print theirs: "FILE:LINE: ошибка: ...".
#pragma once

#include "check/Problem.h"

#include <string>

namespace check {

// One problem as the report prints it, without the line end.
std::string formatProblem(const std::string& fileName, const Problem& problem);
// What the quiz will make of the file, as the report's last line says it after the name.
std::string verdict(const TestReport& report);

// One line a problem (no line number for the file as a whole), then the line that tells
// what the quiz will make of the file. Each line ends with "\n".
std::string formatReport(const std::string& fileName, const TestReport& report);

} // namespace check
