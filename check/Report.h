// The checker's report on one file, as compilers print theirs: "FILE:LINE: ошибка: ...".
#pragma once

#include "check/Problem.h"

#include <string>

namespace check {

// One line a problem (no line number for the file as a whole), then the line that tells
// what the quiz will make of the file. Each line ends with "\n".
std::string formatReport(const std::string& fileName, const TestReport& report);

} // namespace check
