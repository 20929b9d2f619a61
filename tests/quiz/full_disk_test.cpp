// A results file written while a real file system fills up: a 4 KiB tmpfs, mounted by the
// test (which needs root; it is skipped otherwise).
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

TEST(FullDisk, EveryWholeBlockBeforeTheFailureIsKept)
{
    QuizDriver quiz;
    // Declared after the quiz, so it is unmounted first, while the form may still hold the results
    // file open. MNT_DETACH allows that; a plain unmount would fail as busy.
    SmallFileSystem disk(quiz.path("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.error());

    // A logged pair takes about 170 bytes (161 + 2 for question 5, 5 + 2 for its answer), so 4096
    // bytes run out after some 24 questions, long before the 99 asked.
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
        // Taken before the click, which moves current on to the next question.
        const std::string pair = std::string(s.questions[s.order[s.current]]) + "\r\nright\r\n";
        quiz.choose(quiz.rightPosition());
        quiz.click();
        if (quiz.dialogs.errors().empty())
            accepted += pair;
    }
    ASSERT_EQ(quiz.dialogs.errors().size(), 1u);
    EXPECT_EQ(quiz.step(), 1);

    const std::string onDisk = readBytes(results);
    EXPECT_EQ(onDisk.size() % 128, 0u);
    EXPECT_EQ(onDisk, accepted.substr(0, onDisk.size()));
    // The gap must stay under 128 bytes, so no full block that was accepted is missing.
    EXPECT_GT(onDisk.size() + 128, accepted.size()) << "only the buffered tail is not on the disk";
}

} // namespace
