/*
 * Runs one quiz over the shared m_state: the test is opened and checked, its texts loaded and an
 * order drawn, then each advance logs and scores the question on screen and shuffles the next.
 * createResults must precede the second advance, which writes to the results file. close comes
 * last, since the stored texts point into the test file's buffer.
 */
#include "quiz/core/QuizCore.h"

#include "quiz/core/Grading.h"
#include "quiz/core/ResultsLines.h"
#include "quiz/core/TestFormat.h"
#include "runtime/Numbers.h"
#include "runtime/Random.h"

#include <stdexcept>
#include <utility>

namespace quiz {
namespace {

// Whether `value` is one of table[1] .. table[count].
template <std::size_t N>
bool isAmong(const OneBasedArray<std::int32_t, N>& table, int count, std::int32_t value)
{
    for (int i = 1; i <= count; ++i) {
        if (table[i] == value)
            return true;
    }
    return false;
}

} // namespace

void QuizCore::start(std::string testname)
{
    m_state.testname = std::move(testname);
    m_state.correct = -1;
}

TestSize QuizCore::openTest()
{
    auto& s = m_state;
    s.testfile.assign(s.testname);
    s.testfile.reset();
    s.total = readCount(s.testfile).value;
    s.asked = readCount(s.testfile).value;
    // Later steps rely on this check: total fits the tables, and it exceeds asked, so asked + 1
    // different numbers exist to draw.
    if (const auto refusal = refusalFor(s.total, s.asked))
        throw std::runtime_error(refusalText(*refusal, s.total, s.asked));
    return {s.total, s.asked};
}

void QuizCore::drawQuestions()
{
    auto& s = m_state;
    runtime::randomize();
    bufferBlocks(s.testfile, s.total);
    for (int i = 1; i <= s.total; ++i) {
        const Block block = readBlock(s.testfile);
        s.questions[i] = block.question.text;
        for (int j = 1; j <= kAnswersPerQuestion; ++j)
            s.answers[i][j] = block.answers[j - 1].text;
    }

    // The advance past the last question still looks one up, so a spare is drawn: with 5 asked,
    // order[6] is filled too.
    for (int e = 1; e <= s.asked + 1; ++e) {
        std::int32_t r = runtime::random(s.total) + 1;
        while (isAmong(s.order, e - 1, r))
            r = runtime::random(s.total) + 1;
        s.order[e] = r;
    }
    s.current = 0;
}

void QuizCore::createResults(std::string username)
{
    auto& s = m_state;
    s.username = std::move(username);
    s.resultfile.assign(s.username);
    s.resultfile.rewrite();
    // In the file at once, as each answer and the summary are: a reader sees the quiz begun.
    s.resultfile.writeRecord({runtime::intToStr(s.asked)});
}

void QuizCore::choose(std::int32_t position)
{
    m_state.choice = position;
}

ShownQuestion QuizCore::advance()
{
    auto& s = m_state;
    // Must run before choice is cleared and shown refilled, as the logged answer comes from both.
    if (s.current != 0)
        logchoice();
    // Before the first question this only lifts the count from -1 to 0; later perm[1] is where the
    // right answer, first in its block, was put.
    if (s.current == 0 || s.choice == s.perm[1])
        s.correct += 1;
    s.current += 1;
    // Nothing is chosen for the question put up next: an advance without a choice logs no
    // answer and scores nothing.
    s.choice = 0;

    const int question = s.order[s.current];
    for (int i = 1; i <= 4; ++i) {
        s.perm[i] = runtime::random(4) + 1;
        while (isAmong(s.perm, i - 1, s.perm[i]))
            s.perm[i] = runtime::random(4) + 1;
        // If perm becomes 3, 1, 4, 2, the right answer lands in shown[3] and a choice of 3 scores.
        s.shown[s.perm[i]] = s.answers[question][i];
    }
    return {s.current,
            s.questions[question],
            {s.shown[1], s.shown[2], s.shown[3], s.shown[4]},
            s.current > s.asked};
}

void QuizCore::logchoice()
{
    auto& s = m_state;
    // No answer was ever chosen: no text belongs to position 0, the line stays empty.
    s.resultfile.writeRecord(
        {s.questions[s.order[s.current]], s.choice == 0 ? std::string_view() : s.shown[s.choice]});
}

std::int32_t QuizCore::grade()
{
    m_state.choice = 0;
    // The last question is scored by the advance that returns pastLast, so grading before it would
    // miss that answer.
    m_state.grade = gradeFor(m_state.asked, m_state.correct);
    return m_state.grade;
}

void QuizCore::appendSummary()
{
    auto& s = m_state;
    s.resultfile.writeRecord(
        {correctCountLine(), runtime::intToStr(s.correct), gradeLine(), runtime::intToStr(s.grade)});
}

void QuizCore::close()
{
    m_state.testfile.close();
    m_state.resultfile.close();
}

} // namespace quiz
