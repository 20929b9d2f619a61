// The questions of a test with their four answers, read by the quiz's own rules, for
// telling which answers in results files were right.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace journal {

struct TestQuestion {
    std::string text;                   // Windows-1251
    std::array<std::string, 4> answers; // the first is the right one
};

struct TestQuestions {
    std::vector<TestQuestion> questions; // every question, in the test's order
    std::int32_t asked = 0;              // how many the quiz asks: the test's second count
};

// Reads the test `path` (a file name as the system gives it). Throws runtime::EInOutError as
// loading the test in the quiz would, or std::runtime_error (UTF-8) for counts the quiz refuses.
TestQuestions readTestQuestions(const std::string& path);

} // namespace journal
