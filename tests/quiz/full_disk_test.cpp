// A results file written while a real file system fills up: a 4 KiB tmpfs, mounted by the
// test (which needs root; it is skipped otherwise).
#include "journal/ResultsFile.h"
#include "tests/quiz/QuizDriver.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>

namespace {

using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::TestFile;

// Mounts in the constructor and detaches in the destructor, which leaves the folder alone if the
// mount failed.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& folder)
        : m_folder(folder)
    {
        std::filesystem::create_directory(m_folder);
        m_mounted = ::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, "size=4k") == 0;
        // Read straight after the mount, before another call can change errno; it has a meaning
        // only when mounted() is false.
        m_error = errno;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    std::string m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

TEST(FullDisk, EveryAnswerBeforeTheFailureIsKept)
{
    QuizDriver quiz;
    SmallFileSystem disk(quiz.path("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.error());

    TestFile test{100, 99, {}};
    for (int i = 1; i <= 100; ++i)
        test.blocks.push_back(
            {"Question " + std::to_string(i) + " " + std::string(150, 'q'), "right", "w", "w", "w"});
    quiz.start(test);
    const std::string results = quiz.path("disk/results");
    quiz.dialogs.answer(results);
    quiz.click();

    // What the quiz has accepted so far, line by line, until the disk is full.
    quiz.dialogs.expectError("I/O error 112.");
    std::string accepted = "99\r\n";
    while (quiz.dialogs.errors().empty() && quiz.step() == 1) {
        const auto& s = quiz.state();
        const std::string pair = std::string(s.questions[s.order[s.current]]) + "\r\nright\r\n";
        quiz.choose(quiz.rightPosition());
        quiz.click();
        if (quiz.dialogs.errors().empty())
            accepted += pair;
    }
    ASSERT_EQ(quiz.dialogs.errors().size(), 1u);
    EXPECT_EQ(quiz.step(), 1);

    // Each answer reached the disk when it was logged: the file holds every one accepted,
    // and nothing of the one that failed.
    EXPECT_EQ(readBytes(results), accepted);
}

// The disk is full from the start: the results file's first line cannot be written. The
// pupil is told and asked the name again; the filler is deleted, the same name given: the
// quiz goes on in the file made before, and each line stands in it once.
TEST(FullDisk, ARetryAfterTheDiskFilledWritesEachLineOnce)
{
    QuizDriver quiz;
    SmallFileSystem disk(quiz.path("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.error());
    const std::string filler = quiz.path("disk/filler");
    testing_support::writeBytes(filler, std::string(4096, 'f'));

    TestFile test{2, 1, {}};
    for (const char n : {'1', '2'})
        test.blocks.push_back({std::string(59, 'Q') + n, std::string(80, 'A') + n, std::string(81, 'b'),
                               std::string(81, 'c'), std::string(81, 'd')});
    quiz.start(test);
    const std::string results = quiz.path("disk/res");
    quiz.dialogs.answer(results);
    quiz.dialogs.expectError("I/O error 112.");
    quiz.click();
    ASSERT_EQ(quiz.dialogs.errors().size(), 1u);
    EXPECT_EQ(quiz.step(), 0);
    EXPECT_EQ(readBytes(results), "");

    std::filesystem::remove(filler);
    quiz.dialogs.answer(results);
    quiz.click();
    EXPECT_EQ(quiz.step(), 1);
    const std::string question(quiz.state().questions[quiz.state().order[1]]);
    const std::string right = std::string(80, 'A') + question.back();
    quiz.choose(quiz.rightPosition());
    quiz.click(); // answered, graded, closed
    EXPECT_EQ(quiz.step(), 3);
    const std::string bytes = readBytes(results);
    EXPECT_EQ(bytes, "1\r\n" + question + "\r\n" + right + "\r\n" + testing_support::kSummaryCount
                         + "\r\n1\r\n" + testing_support::kSummaryGrade + "\r\n"
                         + std::to_string(quiz.state().grade) + "\r\n");
    const auto read = journal::parseResults(bytes, journal::Reading::Closed);
    ASSERT_TRUE(read.results.has_value()) << read.whyNot;
    EXPECT_EQ(read.results->answers.size(), 1u);
    EXPECT_TRUE(read.results->summary.has_value());
}

} // namespace
