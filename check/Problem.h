// What the checker finds in a test file: located problems, and what the quiz will make of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace check {

enum class Severity { Error, Warning };

struct Problem {
    // 1-based line of the file; 0 for the file as a whole.
    std::size_t line;
    Severity severity;
    // In Russian, UTF-8: what is wrong and how to mend it.
    std::string message;
};

// The two counts of a test that the quiz accepts.
struct Outline {
    std::int32_t total;
    std::int32_t asked;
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
