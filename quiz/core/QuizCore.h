// The quiz core: the state of the one quiz a run carries out and the steps that move it
// (loading a test, the draw, the shuffle, scoring, grading, the results file), without Qt.
// The window's form drives it in the usual mode; the exam helper runs it out of the pupil's reach.
#pragma once

#include "quiz/core/Limits.h"
#include "quiz/core/OneBasedArray.h"
#include "quiz/core/QuizSession.h"
#include "runtime/TextFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quiz {

// Texts are Windows-1251, byte for byte as read or typed. The test's texts are views into
// the open test file's buffer, valid until the test file is closed or reopened.
struct QuizState {
    runtime::TextFile testfile;
    runtime::TextFile resultfile;
    std::string testname;
    std::string username;
    std::int32_t total = 0;
    std::int32_t asked = 0;
    OneBasedArray<std::string_view, kMaxQuestions> questions;
    OneBasedArray<OneBasedArray<std::string_view, 4>, kMaxQuestions> answers;
    // Question numbers in the order they are asked; entries 1 .. asked+1 are drawn.
    OneBasedArray<std::int32_t, kMaxQuestions> order;
    // How many questions have been put up; the one shown is questions[order[current]].
    std::int32_t current = 0;
    // The display position (1..4) given to answer i of the current question.
    OneBasedArray<std::int32_t, 4> perm;
    // The current question's answers in display order.
    OneBasedArray<std::string_view, 4> shown;
    // Display position of the answer chosen for the question on screen; 0 for none.
    std::int32_t choice = 0;
    std::int32_t correct = 0;
    std::int32_t grade = 0;
};

class QuizCore final : public QuizSession {
public:
    void start(std::string testname) override;
    TestSize openTest() override;
    void drawQuestions() override;
    std::optional<std::string> nameProblem(std::string_view) const override { return std::nullopt; }
    void createResults(std::string username) override;
    void choose(std::int32_t position) override;
    ShownQuestion advance() override;
    std::int32_t correct() const override { return m_state.correct; }
    std::int32_t grade() override;
    void appendSummary() override;
    void close() override;

    const QuizState& state() const noexcept { return m_state; }

private:
    // Appends the question on screen and the chosen answer to the results file.
    void logchoice();

    QuizState m_state;
};

} // namespace quiz
