#include "tests/quiz/QuizDriver.h"
#include "tests/support/SystemCallFaults.h"

#include <QWidget>
#include <cerrno>

namespace {

using testing_support::cp1251;
using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::SystemCallFaults;
using testing_support::TestFile;

using testing_support::kSummaryCount;
using testing_support::kSummaryGrade;

// One asked of two, with texts long enough that a single logged question fills most of
// a block: "1" + 60-byte question + 40-byte answer with line ends make 107 bytes.
TestFile longTexts()
{
    TestFile test{2, 1, {}};
    for (char c : {'a', 'b'})
        test.blocks.push_back({std::string(60, c), std::string(40, 'R'), "w1", "w2", "w3"});
    return test;
}

// Questions of 150 bytes: logging any one of them completes a block.
TestFile longQuestions(int total, int asked)
{
    TestFile test{total, asked, {}};
    for (int i = 0; i < total; ++i)
        test.blocks.push_back({std::string(150, static_cast<char>('a' + i)), "right", "w1", "w2", "w3"});
    return test;
}

TEST(QuizFailure, FullDiskWhileLoggingKeepsTheQuestionUp)
{
    QuizDriver quiz;
    quiz.start(longQuestions(3, 2));
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    const std::string questionShown = quiz.form.Label1.caption();
    quiz.choose(quiz.rightPosition());
    {
        SystemCallFaults faults;
        faults.onWrite(SystemCallFaults::failWrite(ENOSPC));
        quiz.click();
    }
    EXPECT_EQ(quiz.dialogs.errors(), std::vector<std::string>{"I/O error 112."});
    EXPECT_EQ(quiz.state().current, 1);
    EXPECT_EQ(quiz.state().correct, 0);
    EXPECT_EQ(quiz.step(), 1);
    EXPECT_EQ(quiz.form.Label1.caption(), questionShown);
}

TEST(QuizFailure, AFailedLogIsWrittenWholeAndOnceByTheNextClick)
{
    QuizDriver quiz;
    quiz.start(longQuestions(2, 1));
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    const std::string question(quiz.state().questions[quiz.state().order[1]]);
    quiz.choose(quiz.rightPosition());
    {
        SystemCallFaults faults;
        faults.onWrite(SystemCallFaults::failWrite(ENOSPC));
        quiz.click();
    }
    EXPECT_EQ(quiz.dialogs.errors(), std::vector<std::string>{"I/O error 112."});
    EXPECT_EQ(quiz.state().current, 1);
    EXPECT_EQ(quiz.state().correct, 0);
    quiz.click(); // the disk has room again: logs the question, scores it, ends
    EXPECT_EQ(quiz.step(), 3);
    EXPECT_EQ(quiz.state().correct, 1);
    EXPECT_EQ(readBytes(quiz.path("results")),
              "1\r\n" + question + "\r\nright\r\n" + kSummaryCount + "\r\n1\r\n" + kSummaryGrade
                  + "\r\n3\r\n");
}

TEST(QuizFailure, RetryAfterAFailedBlockLogsTheQuestionOnce)
{
    QuizDriver quiz;
    quiz.start(longTexts());
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    const std::string question(quiz.state().questions[quiz.state().order[1]]);
    quiz.choose(quiz.rightPosition());
    {
        SystemCallFaults faults;
        faults.onWrite(SystemCallFaults::failWrite(ENOSPC));
        quiz.click(); // the summary's first line completes the first block: it fails
    }
    EXPECT_EQ(quiz.dialogs.errors(), std::vector<std::string>{"I/O error 112."});
    EXPECT_EQ(quiz.step(), 2);
    EXPECT_EQ(quiz.form.Label1.caption(), cp1251("Ваша оценка: 3"));
    quiz.click(); // grades again, appends the summary, ends
    EXPECT_EQ(quiz.step(), 3);
    EXPECT_EQ(readBytes(quiz.path("results")),
              "1\r\n" + question + "\r\n" + std::string(40, 'R') + "\r\n" + kSummaryCount
                  + "\r\n1\r\n" + kSummaryGrade + "\r\n3\r\n");
}

TEST(QuizFailure, FailedCloseLeavesTheWindowOpenAtStepThree)
{
    QuizDriver quiz;
    quiz.form.show();
    quiz.start(TestFile::numbered(2, 1));
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    quiz.choose(quiz.rightPosition());
    {
        SystemCallFaults faults;
        faults.onWrite(SystemCallFaults::failWrite(ENOSPC));
        quiz.click();
    }
    EXPECT_EQ(quiz.dialogs.errors(), std::vector<std::string>{"I/O error 112."});
    EXPECT_EQ(quiz.step(), 3);
    EXPECT_TRUE(quiz.form.widget()->isVisible());

    quiz.click(); // the grade again, then the test file is found closed
    EXPECT_EQ(quiz.dialogs.errors(), (std::vector<std::string>{"I/O error 112.", "I/O error 103."}));
    EXPECT_EQ(quiz.dialogs.shown().back().kind, "error");
    EXPECT_EQ(quiz.dialogs.shown()[quiz.dialogs.shown().size() - 2].text, cp1251("Ваша оценка: 3"));
    EXPECT_TRUE(quiz.form.widget()->isVisible());

    quiz.endProgram(); // the close box: nothing accepted is lost
    const std::string bytes = readBytes(quiz.path("results"));
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "\r\n3\r\n");
}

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
