// The name a person gives for the results file, in a folder the whole class shares: a
// retake keeps every earlier file as NAME.~N~, numbered as `cp --backup=numbered` numbers
// them, and a name that is a link, is held by another program or has no room for a backup
// number changes nothing.
#include "journal/ClassJournal.h"
#include "tests/quiz/QuizDriver.h"

#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

namespace {

using testing_support::folderEntries;
using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::TestFile;
using testing_support::writeBytes;
using Entries = std::map<std::string, std::string>;

// Takes a whole quiz of as many questions as `answers`, right where it says so, with the
// results file at `results`; returns what the quiz left there.
std::string takeQuiz(const std::string& results, const std::vector<bool>& answers)
{
    QuizDriver quiz;
    const int asked = static_cast<int>(answers.size());
    quiz.start(TestFile::numbered(asked + 1, asked));
    quiz.dialogs.answer(results);
    quiz.click();
    for (const bool right : answers) {
        quiz.choose(right ? quiz.rightPosition() : quiz.wrongPosition());
        quiz.click();
    }
    EXPECT_EQ(quiz.step(), 3);
    EXPECT_FALSE(quiz.form.widget()->isVisible());
    return readBytes(results);
}

// The birth and last change of a file, in nanoseconds; birth 0 where the file system
// keeps none.
struct Times {
    std::int64_t birth = 0;
    std::int64_t change = 0;
};

Times timesOf(const std::string& path)
{
    struct statx status {};
    EXPECT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &status), 0);
    auto nanoseconds = [](const statx_timestamp& time) {
        return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
    };
    return {(status.stx_mask & STATX_BTIME) ? nanoseconds(status.stx_btime) : 0,
            nanoseconds(status.stx_mtime)};
}

TEST(Retake, EveryAttemptIsKeptByteForByte)
{
    TempDir shared;
    const std::string name = shared.file("Ivanova Maria");
    const std::vector<std::vector<bool>> attempts = {{true, true, false}, {false, false}, {true}};
    std::vector<std::string> files;
    for (std::size_t run = 0; run < attempts.size(); ++run) {
        if (run > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a later clock tick
        files.push_back(takeQuiz(name, attempts[run]));
        // The file under the name is what a first attempt gives.
        TempDir alone;
        EXPECT_EQ(files.back(), takeQuiz(alone.file("Ivanova Maria"), attempts[run]));
    }
    EXPECT_EQ(folderEntries(shared.path()), (Entries{{"Ivanova Maria", files[2]},
                                                     {"Ivanova Maria.~1~", files[0]},
                                                     {"Ivanova Maria.~2~", files[1]}}));

    // Made anew, not emptied: the file under the name was born after the one before it
    // last changed.
    const Times now = timesOf(name);
    const Times before = timesOf(name + ".~2~");
    if (now.birth == 0)
        GTEST_SKIP() << "the file system of " << shared.path() << " keeps no birth time";
    EXPECT_GE(now.birth, before.change);
    EXPECT_GT(now.birth, before.birth);
}

// The number a new backup takes: one above the highest the folder holds for the name, as
// `cp --backup=numbered` gives it (the test runs cp beside the quiz to compare).
TEST(Retake, BackupNumbersAreTheOnesCpGives)
{
    struct Row {
        const char* what;
        std::vector<std::string> there; // beside "Petrov"; a name ending in "/" is a folder
        const char* backup;
    };
    const Row rows[] = {
        {"none yet", {}, "Petrov.~1~"},
        {"one", {"Petrov.~1~"}, "Petrov.~2~"},
        {"a gap", {"Petrov.~1~", "Petrov.~3~"}, "Petrov.~4~"},
        {"only look like its backups",
         {"Petrov.~01~", "Petrov.~9~x", "Petrov.~~", "Petrov.~5", "Petrov2.~5~", "Petro.~6~",
          "Petrov.~7~.~1~"},
         "Petrov.~1~"},
        {"a folder of a backup's name", {"Petrov.~2~/"}, "Petrov.~3~"},
        {"the highest number with a successor",
         {"Petrov.~999999999999999998~"},
         "Petrov.~999999999999999999~"},
    };
    const std::string earlier = "1\r\nan earlier attempt\r\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir quizFolder, cpFolder, source;
        for (const auto& folder : {quizFolder.path(), cpFolder.path()}) {
            writeBytes((folder / "Petrov").string(), earlier);
            for (const std::string& name : row.there) {
                if (name.ends_with('/'))
                    std::filesystem::create_directory(folder / name);
                else
                    writeBytes((folder / name).string(), "planted\r\n");
            }
        }
        const Entries planted = folderEntries(quizFolder.path());

        const std::string attempt = takeQuiz(quizFolder.file("Petrov"), {true});
        writeBytes(source.file("new"), attempt);
        const std::string cp = "cp --backup=numbered '" + source.file("new") + "' '" + cpFolder.file("Petrov")
                               + "'";
        ASSERT_EQ(std::system(cp.c_str()), 0) << cp;

        Entries expected = planted;
        expected["Petrov"] = attempt;
        expected[row.backup] = earlier;
        EXPECT_EQ(folderEntries(quizFolder.path()), expected);
        EXPECT_EQ(folderEntries(quizFolder.path()), folderEntries(cpFolder.path()));
    }
}

// Numbers planted so that none could follow them are passed over: the backup takes the
// number after the highest of the others, a number the class journal reads back.
TEST(Retake, NumbersWithoutASuccessorArePassedOver)
{
    struct Row {
        const char* what;
        std::string name;
        std::vector<std::string> there; // beside `name`, each with its number appended
        std::string backup;
    };
    const std::string nines(18, '9');
    const std::string longName(246, 'P'); // NAME.~999999~ is the longest name there is
    const Row rows[] = {
        {"more digits than the journal reads", "Petrov", {"99999999999999999999", "3"}, "4"},
        {"241 nines", "Petrov", {std::string(241, '9')}, "1"},
        {"the most digits, all nines", "Petrov", {nines, "7"}, "8"},
        {"a successor too long for a file name", longName, {"999999", "99998"}, "99999"},
    };
    const std::string earlier = "1\r\nan earlier attempt\r\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir folder;
        writeBytes(folder.file(row.name), earlier);
        for (const std::string& number : row.there)
            writeBytes(folder.file(row.name + ".~" + number + "~"), "planted\r\n");
        Entries expected = folderEntries(folder.path());
        expected[row.name] = takeQuiz(folder.file(row.name), {true});
        const std::string backup = row.name + ".~" + row.backup + "~";
        expected[backup] = earlier;
        EXPECT_EQ(folderEntries(folder.path()), expected);
        const auto read = journal::backupName(backup);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(std::to_string(read->number), row.backup);
    }
}

// An earlier file and an empty one: only one that holds something is kept aside.
TEST(Retake, AnEmptyFileIsTakenAsItIs)
{
    TempDir shared;
    writeBytes(shared.file("Petrov"), "");
    const std::string attempt = takeQuiz(shared.file("Petrov"), {true, false});
    EXPECT_EQ(folderEntries(shared.path()), (Entries{{"Petrov", attempt}}));
}

// Something another program holds: the error box, the next click asks the name again.
class OtherHolder {
public:
    explicit OtherHolder(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        EXPECT_EQ(::fcntl(m_fd, F_OFD_SETLK, &lock), 0);
    }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;
    ~OtherHolder() { release(); }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Names the quiz refuses in a shared folder: the message, the folder as it was (no file
// renamed, no link followed, nothing made at a link's target), and the name asked again.
TEST(ResultsName, RefusedNamesLeaveTheFolderAsItWas)
{
    const std::string others = "2\r\nanother pupil's answers\r\n";
    struct Row {
        const char* what;
        std::function<std::string(const TempDir&)> plant; // returns the name to give
        const char* message;
    };
    const Row rows[] = {
        {"a link to another pupil's file",
         [&](const TempDir& folder) {
             writeBytes(folder.file("Sidorova"), others);
             std::filesystem::create_symlink("Sidorova", folder.file("Petrov Petr 5B"));
             return folder.file("Petrov Petr 5B");
         },
         "File access denied."},
        {"a link to an empty file",
         [&](const TempDir& folder) {
             writeBytes(folder.file("empty"), "");
             std::filesystem::create_symlink(folder.file("empty"), folder.file("Petrov"));
             return folder.file("Petrov");
         },
         "File access denied."},
        {"a link to nothing yet",
         [&](const TempDir& folder) {
             std::filesystem::create_symlink(folder.file("made later"), folder.file("Petrov"));
             return folder.file("Petrov");
         },
         "File access denied."},
        {"a name without room for .~1~",
         [&](const TempDir& folder) {
             std::string name = folder.file(std::string(252, 'P'));
             writeBytes(name, others);
             return name;
         },
         "Invalid filename."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir shared;
        QuizDriver quiz;
        std::filesystem::create_symlink(quiz.path("test.txt"), quiz.path("linked test.txt"));
        quiz.start(TestFile::numbered(3, 2), "linked test.txt"); // a test may be reached by a link
        const std::string name = row.plant(shared);
        const Entries planted = folderEntries(shared.path());
        quiz.dialogs.answer(name);
        quiz.dialogs.expectError(row.message);
        quiz.click();
        EXPECT_EQ(quiz.step(), 0);
        EXPECT_EQ(folderEntries(shared.path()), planted);

        quiz.dialogs.answer(shared.file("Petrov Petr"));
        quiz.click();
        EXPECT_EQ(quiz.step(), 1);
    }
}

// A file a running quiz holds gets error 32 and stays under its name; once that quiz is
// over, the same name keeps it as the earlier attempt.
TEST(ResultsName, AHeldFileIsKeptOnceItsHolderIsDone)
{
    TempDir shared;
    const std::string name = shared.file("Petrov");
    const std::string held = "2\r\nthe answers of a quiz still running\r\n";
    writeBytes(name, held);
    OtherHolder holder(name);
    QuizDriver quiz;
    quiz.start(TestFile::numbered(3, 2));
    quiz.dialogs.answer(name);
    quiz.dialogs.expectError("I/O error 32.");
    quiz.click();
    EXPECT_EQ(quiz.step(), 0);
    EXPECT_EQ(folderEntries(shared.path()), (Entries{{"Petrov", held}}));

    holder.release();
    quiz.dialogs.answer(name);
    quiz.click();
    EXPECT_EQ(quiz.step(), 1);
    EXPECT_EQ(folderEntries(shared.path()), (Entries{{"Petrov", "2\r\n"}, {"Petrov.~1~", held}}));
}

// The quiz as a pupil takes it: an unprivileged user, in a class folder everybody may write
// (not sticky), where another user planted a link to a third one's file.
class AsASecondUser : public testing::Test {
protected:
    static constexpr uid_t kPupil = 61001;
    static constexpr uid_t kOtherPupil = 61002;
    static constexpr uid_t kPlanter = 61003;

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can take the quiz as a second, unprivileged user";
        if (std::system("setpriv --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "setpriv (util-linux) is not installed";
        std::filesystem::permissions(m_class.path(), std::filesystem::perms::all);
        writeBytes(m_class.file("test.txt"), TestFile::numbered(3, 2).bytes());
    }

    // Runs pupil_quiz in the class folder as the pupil; returns what it printed.
    std::string takeQuizAsThePupil(const std::string& name)
    {
        const std::string command = "cd '" + m_class.path().string()
                                    + "' && HOME=/nonexistent setpriv --reuid=" + std::to_string(kPupil)
                                    + " --regid=" + std::to_string(kPupil)
                                    + " --clear-groups '" ZNANIMETR_PUPIL_QUIZ "' test.txt '" + name
                                    + "' 2>/dev/null";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        char chunk[256];
        while (pipe && std::fgets(chunk, sizeof chunk, pipe))
            output += chunk;
        EXPECT_EQ(pipe ? ::pclose(pipe) : -1, 0) << command;
        return output;
    }

    uid_t ownerOf(const std::string& name) const
    {
        struct stat status {};
        EXPECT_EQ(::lstat(m_class.file(name).c_str(), &status), 0);
        return status.st_uid;
    }

    TempDir m_class;
};

TEST_F(AsASecondUser, ALinkToAnotherUsersFileIsRefusedAndItsTargetKept)
{
    const std::string others = "2\r\nSidorova's answers\r\n";
    writeBytes(m_class.file("Sidorova"), others);
    ASSERT_EQ(::chown(m_class.file("Sidorova").c_str(), kOtherPupil, kOtherPupil), 0);
    ASSERT_EQ(::chmod(m_class.file("Sidorova").c_str(), 0666), 0); // as the class's umask may leave it
    std::filesystem::create_symlink("Sidorova", m_class.file("Petrov Petr 5B"));
    ASSERT_EQ(::lchown(m_class.file("Petrov Petr 5B").c_str(), kPlanter, kPlanter), 0);
    const Entries planted = folderEntries(m_class.path());

    EXPECT_EQ(takeQuizAsThePupil("Petrov Petr 5B"), "File access denied.\nstep 0\n");
    EXPECT_EQ(folderEntries(m_class.path()), planted);
    EXPECT_EQ(ownerOf("Sidorova"), kOtherPupil);

    // The pupil may write in the folder: a name of their own works, and so does a retake.
    EXPECT_EQ(takeQuizAsThePupil("Petrov Petr"), "step 3\n");
    const std::string first = readBytes(m_class.file("Petrov Petr"));
    EXPECT_EQ(takeQuizAsThePupil("Petrov Petr"), "step 3\n");
    EXPECT_EQ(readBytes(m_class.file("Petrov Petr.~1~")), first);
    EXPECT_EQ(ownerOf("Petrov Petr"), kPupil);
    EXPECT_EQ(ownerOf("Petrov Petr.~1~"), kPupil);
    EXPECT_EQ(readBytes(m_class.file("Sidorova")), others);
}

// A folder pupils may write in but not list (a drop box): the earlier file takes the first
// number that is free, since the highest one cannot be seen.
TEST_F(AsASecondUser, AFolderThePupilMayNotListGivesTheFirstFreeNumber)
{
    EXPECT_EQ(takeQuizAsThePupil("Petrov"), "step 3\n");
    const std::string first = readBytes(m_class.file("Petrov"));
    writeBytes(m_class.file("Petrov.~1~"), "planted\r\n");
    writeBytes(m_class.file("Petrov.~3~"), "planted\r\n");
    std::filesystem::permissions(m_class.path(), std::filesystem::perms(0733));
    EXPECT_EQ(takeQuizAsThePupil("Petrov"), "step 3\n");
    std::filesystem::permissions(m_class.path(), std::filesystem::perms::all);
    EXPECT_EQ(readBytes(m_class.file("Petrov.~2~")), first);
    EXPECT_EQ(readBytes(m_class.file("Petrov.~1~")), "planted\r\n");
    EXPECT_EQ(readBytes(m_class.file("Petrov.~3~")), "planted\r\n");
}

// A retake where the earlier file cannot be moved to its backup, or not opened to be moved:
// the pupil gets "File access denied.", the name is asked again, and the earlier file stays
// as it was, with no backup made. Where the folder lets the pupil's account move the earlier
// file, whoever owns it and whatever its mode, the retake moves it aside: it is never
// written. A sticky folder lets only the file's owner move it.
TEST_F(AsASecondUser, ARetakeNeedsAFolderThatLetsTheEarlierFileBeMoved)
{
    struct Row {
        const char* what;
        mode_t folder;
        uid_t earlierOwner;
        mode_t earlier;
        const char* printed;
    };
    const Row rows[] = {
        {"a folder the pupil may not write", 0755, kPupil, 0666, "File access denied.\nstep 0\n"},
        {"a sticky folder, another pupil's file", 01777, kOtherPupil, 0666, "File access denied.\nstep 0\n"},
        {"another pupil's file the pupil may not read", 0777, kOtherPupil, 0200,
         "File access denied.\nstep 0\n"},
        {"another pupil's file the pupil may not write", 0777, kOtherPupil, 0644, "step 3\n"},
        {"the pupil's own file made read-only", 0777, kPupil, 0444, "step 3\n"},
        {"a sticky folder, the pupil's own file", 01777, kPupil, 0644, "step 3\n"},
        {"a folder and a file the pupil may write", 0777, kOtherPupil, 0666, "step 3\n"},
    };
    const std::string earlier = "2\r\nthe earlier attempt\r\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(m_class.file("Petrov"));
        std::filesystem::remove_all(m_class.file("Petrov.~1~"));
        writeBytes(m_class.file("Petrov"), earlier);
        ASSERT_EQ(::chown(m_class.file("Petrov").c_str(), row.earlierOwner, row.earlierOwner), 0);
        ASSERT_EQ(::chmod(m_class.file("Petrov").c_str(), row.earlier), 0);
        ASSERT_EQ(::chmod(m_class.path().c_str(), row.folder), 0);
        EXPECT_EQ(takeQuizAsThePupil("Petrov"), row.printed);
        ASSERT_EQ(::chmod(m_class.path().c_str(), 0777), 0);
        if (std::string(row.printed) == "step 3\n") {
            EXPECT_EQ(readBytes(m_class.file("Petrov.~1~")), earlier);
            EXPECT_EQ(ownerOf("Petrov"), kPupil);
        } else {
            EXPECT_EQ(readBytes(m_class.file("Petrov")), earlier);
            EXPECT_FALSE(std::filesystem::exists(m_class.file("Petrov.~1~")));
        }
    }
}

} // namespace
