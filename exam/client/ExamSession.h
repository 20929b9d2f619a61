// The quiz session of the exam mode: the window's steps carried out by the exam helper, which
// holds the test and writes the results where the pupil cannot reach them. The window gets
// only what it puts on screen.
#pragma once

#include "exam/ExamPaths.h"
#include "exam/protocol/Channel.h"
#include "exam/protocol/Messages.h"
#include "quiz/core/QuizSession.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace exam {

// The exam cannot go on: the helper is missing or wrongly installed, refused the attempt, is
// busy with another attempt of this account in this class, died, or answered what the
// protocol does not allow. what() is one Russian line in Windows-1251, as the window's
// error box shows every text.
class HelperFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why the helper at `paths.helperPath` cannot be started (UTF-8 Russian), or nothing: it must
// exist, be a regular file owned by root and by the group `paths.group`, and be setgid when
// `paths.requireSetgid`.
std::optional<std::string> helperProblem(const ExamPaths& paths);

// The steps throw as the quiz core does: runtime::EInOutError for the helper's `error N`,
// std::runtime_error with the helper's Windows-1251 text for a refusal; HelperFailure for
// anything else the helper does. One session is one attempt; it is neither copied nor moved.
class ExamSession final : public quiz::QuizSession {
public:
    // Checks the helper's file (helperProblem) and starts it over a socket pair on its fd 0
    // and 1, stderr on /dev/null, in an empty environment but ZNANIMETR_EXAM_SEED when this
    // process has it. Throws HelperFailure.
    explicit ExamSession(const ExamPaths& paths);
    ExamSession(const ExamSession&) = delete;
    ExamSession& operator=(const ExamSession&) = delete;
    // Closes the connection (the helper then leaves an unclosed attempt as it stands and
    // exits) and waits for the helper to end.
    ~ExamSession() override;

    // Opens the attempt in class `className` (Windows-1251), before any step. Throws
    // HelperFailure when the helper refuses it or another attempt of this account in this
    // class is running.
    void connect(std::string_view className);

    void start(std::string testname) override;
    quiz::TestSize openTest() override;
    void drawQuestions() override;
    // A name the store takes: plain (plainNameProblem), not only spaces, and without "?", which
    // stands where the window met a letter Windows-1251 lacks.
    std::optional<std::string> nameProblem(std::string_view username) const override;
    void createResults(std::string username) override;
    void choose(std::int32_t position) override;
    quiz::ShownQuestion advance() override;
    std::int32_t correct() const override { return m_correct; }
    std::int32_t grade() override;
    void appendSummary() override;
    void close() override;

private:
    // Sends `request` and reads the helper's reply; a `fail`, the helper's end or a malformed
    // reply throws HelperFailure.
    protocol::Reply exchange(const protocol::Request& request);
    // Sends a step's request whose reply is `ok`, `error N` or `message`.
    void simpleStep(const protocol::Request& request);

    int m_socket = -1;
    pid_t m_helper = -1;
    std::optional<protocol::MessageReader> m_reader;
    std::string m_testname;
    std::int32_t m_choice = 0;
    std::int32_t m_correct = -1;
    // The question on screen: the texts the shown views point into.
    protocol::QuestionReply m_question;
};

} // namespace exam
