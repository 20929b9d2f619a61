// What the exam helper does first of all: it trusts nothing its caller left in the process,
// and it will not run with the wrong group.
#pragma once

#include "exam/ExamPaths.h"

#include <cstdint>
#include <optional>
#include <string>

namespace exam {

// Reads the tests' seed (ZNANIMETR_EXAM_SEED, a decimal uint32) only when the process does
// not run setgid (AT_SECURE is 0); then clears the environment, makes the process
// non-dumpable, allows no core file, closes every descriptor above 2, puts /dev/null on 2
// (and on 0 or 1 if they were closed), ignores SIGPIPE, sets the umask to 027. Returns the
// seed read, if any.
std::optional<std::uint32_t> hardenProcess();

// Makes every draw seed the generator from `testSeed`, or from getrandom() when there is none.
void seedDrawsFrom(std::optional<std::uint32_t> testSeed);

// Why the helper must not run (UTF-8 Russian), or nothing: its effective group is not the
// store's group. A helper built with `requireSetgid` false that is not setgid runs as whoever
// starts it.
std::optional<std::string> groupProblem(const ExamPaths& paths);

} // namespace exam
