// What another process finds in the results file while the quiz runs: the first line once
// the name is given, each answer as soon as it is logged, the summary while the grade's
// message is up; and a quiz killed (SIGKILL) at that message leaves the grade in the file.
#include "quiz/core/Grading.h"
#include "tests/quiz/QuizDriver.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::TestFile;

// The file as a second process reads it (cat), through the file system alone.
std::string readByAnotherProcess(const std::string& path)
{
    const std::string command = "cat '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string bytes;
    for (int c; pipe && (c = std::fgetc(pipe)) != EOF;)
        bytes += static_cast<char>(c);
    EXPECT_EQ(pipe ? ::pclose(pipe) : -1, 0) << command;
    return bytes;
}

// The lines of a question shown now and the answer at display position `position`.
std::string answerLines(const QuizDriver& quiz, int position)
{
    const auto& s = quiz.state();
    return std::string(s.questions[s.order[s.current]]) + "\r\n" + std::string(s.shown[position]) + "\r\n";
}

std::string summaryLines(int correct, int grade)
{
    return testing_support::kSummaryCount + "\r\n" + std::to_string(correct) + "\r\n"
           + testing_support::kSummaryGrade + "\r\n" + std::to_string(grade) + "\r\n";
}

TEST(ResultsOnDisk, EachAnswerIsThereAsSoonAsItIsLogged)
{
    QuizDriver quiz;
    const std::string results = quiz.path("Petrova Anna");
    quiz.start(TestFile::numbered(6, 5));
    quiz.dialogs.answer(results);
    quiz.click();
    std::string expected = "5\r\n";
    EXPECT_EQ(readByAnotherProcess(results), expected) << "the first line, once the name is given";
    // Right, wrong, no choice at all, right, wrong.
    const int choices[] = {1, 2, 0, 1, 2};
    std::string whileGradeShown;
    quiz.dialogs.whileOpen = [&](const auto& shown) {
        if (shown.kind == "message")
            whileGradeShown = readByAnotherProcess(results);
    };
    for (std::size_t k = 0; k < std::size(choices); ++k) {
        SCOPED_TRACE("answer " + std::to_string(k + 1));
        const int position = choices[k] == 1   ? quiz.rightPosition()
                             : choices[k] == 2 ? quiz.wrongPosition()
                                               : 0;
        if (position != 0)
            quiz.choose(position);
        const auto& s = quiz.state();
        expected += std::string(s.questions[s.order[s.current]]) + "\r\n"
                    + (position == 0 ? std::string() : std::string(s.shown[position])) + "\r\n";
        quiz.click();
        if (k + 1 < std::size(choices)) {
            EXPECT_EQ(readByAnotherProcess(results), expected);
        }
    }
    expected += summaryLines(quiz.state().correct, quiz.state().grade);
    EXPECT_EQ(whileGradeShown, expected) << "the summary is there while the grade is shown";
    EXPECT_EQ(quiz.step(), 3);
    EXPECT_EQ(readBytes(results), expected);
}

TEST(ResultsOnDisk, AQuizKilledAtTheGradesMessageLeavesTheGrade)
{
    QuizDriver quiz;
    const std::string results = quiz.path("Petrov Petr");
    quiz.start(TestFile::numbered(4, 3));
    quiz.dialogs.answer(results);
    quiz.click();
    std::string expected = "3\r\n";
    for (int k = 0; k < 2; ++k) {
        quiz.choose(quiz.rightPosition());
        expected += answerLines(quiz, quiz.rightPosition());
        quiz.click();
    }
    quiz.choose(quiz.wrongPosition());
    expected += answerLines(quiz, quiz.wrongPosition()) + summaryLines(2, quiz::gradeFor(3, 2));
    const pid_t child = ::fork();
    if (child == 0) {
        // Killed as a power cut or kill -9 ends it: nothing of the process runs after.
        quiz.dialogs.whileOpen = [](const auto& shown) {
            if (shown.kind == "message")
                ::raise(SIGKILL);
        };
        quiz.click();
        std::_Exit(0); // never reached: the message is up after this click
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_EQ(readBytes(results), expected);
}

} // namespace
