// The quiz's steps as the window drives them, whoever carries them out: the quiz core in the
// window's own process (QuizCore), or the exam helper that holds the test and the results out
// of the pupil's reach (exam::ExamSession). The window sees only what it puts on screen.
#pragma once

#include "quiz/core/TestFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quiz {

// The two counts at the top of a loaded test.
struct TestSize {
    std::int32_t total = 0;
    std::int32_t asked = 0;
};

// A question as it is put up: its number in the quiz and its texts in display order. The
// views stay valid until the next step of the session.
struct ShownQuestion {
    std::int32_t number = 0;
    std::string_view text;
    std::array<std::string_view, kAnswersPerQuestion> answers;
    // The last question to ask is passed: the quiz is to be graded. The texts are then of the
    // spare question the draw made, cleared in the same click; an exam session leaves them empty.
    bool pastLast = false;
};

// Failures are thrown as the runtime throws them (runtime::EInOutError with its number), or as
// std::runtime_error with the error box's text (a refused test); the step is then undone as far
// as the results file goes, and the window's next click tries it again.
class QuizSession {
public:
    virtual ~QuizSession() = default;

    // The window became active: keeps the test's name as typed; the count of right answers
    // starts at -1, so putting up the first question makes it 0.
    virtual void start(std::string testname) = 0;
    // Opens the test and reads its two counts; a test outside the limits is refused here.
    virtual TestSize openTest() = 0;
    // Seeds the generator, reads the blocks and draws the questions to ask.
    virtual void drawQuestions() = 0;
    // Why the session takes no results file under `username` (Windows-1251), to be told before
    // the name is asked again; nothing when it does. The in-process quiz takes any name.
    virtual std::optional<std::string> nameProblem(std::string_view username) const = 0;
    // Creates the results file named `username` and writes its first line.
    virtual void createResults(std::string username) = 0;
    // The answer in display position 1..4 was chosen for the question on screen.
    virtual void choose(std::int32_t position) = 0;
    // Logs and scores the question on screen (there is none before the first), then puts up
    // the next one with its answers shuffled.
    virtual ShownQuestion advance() = 0;
    // The running count of right answers.
    virtual std::int32_t correct() const = 0;
    // Grades the quiz: the grade 1..5.
    virtual std::int32_t grade() = 0;
    // Appends the summary (the count of right answers and the grade) to the results file.
    virtual void appendSummary() = 0;
    // Closes the test file, then the results file.
    virtual void close() = 0;
};

} // namespace quiz
