// Whether an attempt's file can be one the quiz wrote for the test: its questions the test's,
// as many as the test asks, none more often than the test holds it, and the grade the one its
// right answers give. Without the test, the grade alone.
#pragma once

#include "journal/ClassJournal.h"
#include "journal/TestQuestions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace journal {

class TestAgreement {
public:
    // `test` is null when no test was given; `asked`, the test's second count, when known.
    TestAgreement(const std::vector<TestQuestion>* test, std::optional<std::int32_t> asked);

    // Why `row` cannot be the quiz's own for the test, in words: "не совпадает с тестом: …"
    // (without the test, "не совпадает со шкалой: …"); empty when nothing tells.
    // An attempt left before its end has fewer answers than the test asks, and is not
    // marked for that: the count is its first line, which the quiz writes at the start.
    std::string disagreement(const PupilRow& row) const;

private:
    bool m_withTest;
    std::optional<std::int32_t> m_asked;
    // For each question of the test, how many of its questions bear its text.
    std::vector<int> m_copies;
};

} // namespace journal
