// What the checker finds in a test file: located problems, and what the quiz will make of it.
#pragma once

#include "check/Diagnostics.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace check {

struct Problem {
    // 1-based line of the file; 0 for the file as a whole.
    std::size_t line;
    Diagnostic id;
    // In Russian, UTF-8: what is wrong here and how to mend it.
    std::string message;

    Severity severity() const { return severityOf(id); }
};

// The two counts of a test that the quiz accepts.
struct Outline {
    std::int32_t total;
    std::int32_t asked;
    // The line the number of questions to ask stands on.
    std::size_t askedLine = 2;
};

struct TestReport {
    // In the order of the lines, the file's own problems first.
    std::vector<Problem> problems;
    // Set when both counts were read and the quiz accepts them.
    std::optional<Outline> outline;
    // The questions and answers were UTF-8, read as Windows-1251.
    bool readAsUtf8 = false;

    bool hasError() const;
};

} // namespace check
