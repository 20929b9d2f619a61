// The journal over the folder of a quiz still being taken: the results file the quiz holds
// open reads as unfinished, and as finished once the quiz has closed it.
#include "journal/FolderReader.h"
#include "journal/ResultsFile.h"

#include "tests/quiz/QuizDriver.h"

#include <optional>

namespace {

using journal::Reading;
using testing_support::QuizDriver;
using testing_support::TestFile;

journal::FolderFile readPupil(const QuizDriver& quiz)
{
    const auto files = journal::readFolder(quiz.dir.path().string(), {"test.txt"}, {}).files;
    if (files.size() != 1)
        throw std::runtime_error("one results file expected");
    return files[0];
}

TEST(JournalOfAQuizInProgress, UnfinishedWhileTheQuizHoldsTheFileFinishedAfter)
{
    QuizDriver quiz;
    quiz.start(TestFile::numbered(30, 20));
    quiz.dialogs.answer(quiz.path("Pupil"));
    quiz.click();
    // Each answer is in the file as soon as it is logged.
    for (int k = 0; k < 12; ++k) {
        quiz.choose(quiz.rightPosition());
        quiz.click();
    }

    const journal::FolderFile during = readPupil(quiz);
    EXPECT_EQ(during.reading, Reading::BeingWritten);
    EXPECT_GT(during.bytes.size(), 0u);
    const auto partial = journal::parseResults(during.bytes, during.reading);
    ASSERT_TRUE(partial.results.has_value()) << partial.whyNot;
    EXPECT_EQ(partial.results->asked, 20);
    EXPECT_EQ(partial.results->answers.size(), 12u);
    EXPECT_FALSE(partial.results->summary.has_value());

    // While the grade's message is up the summary is in the file, which is not yet closed:
    // the journal counts it once the quiz has closed the file.
    std::optional<journal::FolderFile> whileGradeShown;
    quiz.dialogs.whileOpen = [&](const auto& shown) {
        if (shown.kind == "message")
            whileGradeShown = readPupil(quiz);
    };
    for (int k = 12; k < 20; ++k) {
        quiz.choose(quiz.rightPosition());
        quiz.click();
    }
    ASSERT_TRUE(whileGradeShown.has_value());
    EXPECT_EQ(whileGradeShown->reading, Reading::BeingWritten);
    EXPECT_TRUE(whileGradeShown->bytes.ends_with(testing_support::kSummaryGrade + "\r\n5\r\n"));
    const auto graded = journal::parseResults(whileGradeShown->bytes, whileGradeShown->reading);
    ASSERT_TRUE(graded.results.has_value()) << graded.whyNot;
    EXPECT_EQ(graded.results->answers.size(), 20u);
    EXPECT_FALSE(graded.results->summary.has_value());

    const journal::FolderFile after = readPupil(quiz);
    EXPECT_EQ(after.reading, Reading::Closed);
    const auto whole = journal::parseResults(after.bytes, after.reading);
    ASSERT_TRUE(whole.results && whole.results->summary) << whole.whyNot;
    EXPECT_EQ(whole.results->answers.size(), 20u);
    EXPECT_EQ(whole.results->summary->correct, 20);
    EXPECT_EQ(whole.results->summary->grade, 5);
}

} // namespace
