// The end of a quiz without its end step. The failures of every file operation are rows
// of the fault table; a disk that really fills up is the full-disk test.
#include "tests/quiz/QuizDriver.h"

namespace {

using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::TestFile;

TEST(QuizFailure, ClosingMidQuizKeepsEveryLoggedLine)
{
    QuizDriver quiz;
    quiz.start(TestFile::numbered(5, 4));
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    const auto& s = quiz.state();
    std::string expected = "4\r\n";
    for (int i = 0; i < 2; ++i) {
        expected += std::string(s.questions[s.order[s.current]]) + "\r\n";
        expected += std::string(s.shown[quiz.rightPosition()]) + "\r\n";
        quiz.choose(quiz.rightPosition());
        quiz.click();
    }
    quiz.endProgram();
    EXPECT_EQ(readBytes(quiz.path("results")), expected); // no summary: nothing was graded
}

} // namespace
