// Reads a test file as the quiz reads it (the same reader, the same counts and limits) and
// reports what would go wrong for the pupils, each problem on the line it stands on.
#pragma once

#include "check/LabelFit.h"
#include "check/Problem.h"

#include <string>

namespace check {

// `path` is the file's name as the system gives it (UTF-8).
TestReport checkTest(const std::string& path, const LabelFit& labels);

} // namespace check
