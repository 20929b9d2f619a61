// Every file operation of a quiz, made to fail with every errno it can meet: the message,
// the state after the failure, the next click, and the results file at the end.
#include "tests/quiz/QuizDriver.h"
#include "tests/support/SystemCallFaults.h"

#include <QWidget>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

using testing_support::cp1251;
using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::SystemCallFaults;
using testing_support::TestFile;

enum class Site {
    OpenTest,        // click 1: the test file cannot be opened
    ReadTest,        // click 1: reading it fails
    CreateResults,   // click 1: the results file cannot be created
    MoveEarlier,     // click 1, a retake: the earlier file cannot be moved to NAME.~1~
    CreateAfterMove, // click 1, a retake: the new file cannot be made once it is moved
    WriteLog,        // click 2: the record of question 1's answer
    WriteSummary,    // click 4: the summary's record
    SyncResults,     // click 4: the sync of the results file to the disk when it is closed
    CloseTest,       // click 4: closing the test file
    CloseResults,    // click 4: closing the results file
};

const char* siteName(Site site)
{
    switch (site) {
    case Site::OpenTest:
        return "Open";
    case Site::ReadTest:
        return "Read";
    case Site::CreateResults:
        return "Create";
    case Site::MoveEarlier:
        return "MoveEarlier";
    case Site::CreateAfterMove:
        return "CreateAfterMove";
    case Site::WriteLog:
        return "WriteLog";
    case Site::WriteSummary:
        return "WriteSummary";
    case Site::SyncResults:
        return "SyncResults";
    case Site::CloseTest:
        return "CloseTest";
    case Site::CloseResults:
        return "CloseResults";
    }
    return "";
}

struct Case {
    Site site;
    int errnoValue;
    const char* message;
};

// For failure messages: the row's site, errno and message.
void PrintTo(const Case& row, std::ostream* out)
{
    *out << siteName(row.site) << " failing with " << strerrorname_np(row.errnoValue) << ": \"" << row.message
         << "\"";
}

// A row's name: its site and errno, "Open_ENOENT".
std::string rowName(const testing::TestParamInfo<Case>& info)
{
    return std::string(siteName(info.param.site)) + "_" + strerrorname_np(info.param.errnoValue);
}

// Three of four asked, each logged question a record longer than a block.
TestFile longQuestions()
{
    TestFile test{4, 3, {}};
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        test.blocks.push_back(
            {std::string(150, 'q') + n, "Right  " + n, "Wrong1." + n, "Wrong2." + n, "Wrong3." + n});
    }
    return test;
}

// Fails the `occurrence`-th call of one kind on the test or the results file, while armed.
class Injector {
public:
    Injector(std::string testPath, std::string resultsPath)
        : m_testPath(std::move(testPath))
        , m_resultsPath(std::move(resultsPath))
    {
        m_faults.onOpen([this](const char* path, int flags, mode_t mode) {
            if ((path == m_testPath && fails(Site::OpenTest))
                || (path == m_resultsPath && fails(Site::CreateResults))
                || (path == m_resultsPath && (flags & O_EXCL) && fails(Site::CreateAfterMove)))
                return -1;
            const int fd = runtime::realSystemCalls().open(path, flags, mode);
            if (path == m_testPath)
                m_testFd = fd;
            else if (path == m_resultsPath)
                m_resultsFd = fd;
            return fd;
        });
        m_faults.onRename([this](const char* from, const char* to) {
            if (from == m_resultsPath && fails(Site::MoveEarlier))
                return -1;
            return runtime::realSystemCalls().renameNoReplace(from, to);
        });
        m_faults.onRead([this](int fd, void* data, size_t count) -> ssize_t {
            if (fd == m_testFd && fails(Site::ReadTest))
                return -1;
            return runtime::realSystemCalls().read(fd, data, count);
        });
        m_faults.onWrite([this](int fd, const void* data, size_t count) -> ssize_t {
            if (fd == m_resultsFd && isWrite(m_armed) && fails(m_armed))
                return -1;
            return runtime::realSystemCalls().write(fd, data, count);
        });
        m_faults.onSync([this](int fd) {
            if (fd == m_resultsFd && fails(Site::SyncResults))
                return -1;
            return runtime::realSystemCalls().sync(fd);
        });
        m_faults.onClose([this](int fd) {
            const bool failing = (fd == m_testFd && fails(Site::CloseTest))
                                 || (fd == m_resultsFd && fails(Site::CloseResults));
            const int result = runtime::realSystemCalls().close(fd);
            return failing ? -1 : result;
        });
    }

    // The next `occurrence`-th call at `site` fails with `errnoValue`.
    void arm(Site site, int occurrence, int errnoValue)
    {
        m_armed = site;
        m_countdown = occurrence;
        m_errno = errnoValue;
        m_active = true;
    }
    void disarm() { m_active = false; }
    bool fired() const { return m_fired; }

private:
    static bool isWrite(Site site) { return site == Site::WriteLog || site == Site::WriteSummary; }

    bool fails(Site site)
    {
        if (!m_active || site != m_armed)
            return false;
        if (--m_countdown > 0)
            return false;
        m_active = false;
        m_fired = true;
        errno = m_errno;
        return true;
    }

    SystemCallFaults m_faults;
    std::string m_testPath, m_resultsPath;
    int m_testFd = -1, m_resultsFd = -1;
    Site m_armed{};
    int m_countdown = 0;
    int m_errno = 0;
    bool m_active = false;
    bool m_fired = false;
};

// The click at which a site's operation happens, and which of that click's calls it is.
int clickOf(Site site)
{
    switch (site) {
    case Site::OpenTest:
    case Site::ReadTest:
    case Site::CreateResults:
    case Site::MoveEarlier:
    case Site::CreateAfterMove:
        return 1;
    case Site::WriteLog:
        return 2;
    default:
        return 4;
    }
}

int occurrenceOf(Site site)
{
    // Click 4 writes the record of question 3's answer, then the summary's. A retake's
    // first exclusive creation finds the name taken; the one after the move makes the file.
    return site == Site::WriteSummary || site == Site::CreateAfterMove ? 2 : 1;
}

// Whether the failure comes before the person's name is asked.
bool beforeTheNamePrompt(Site site)
{
    return site == Site::OpenTest || site == Site::ReadTest;
}

// Whether the failure comes when a results file of an earlier attempt is there.
bool retaking(Site site)
{
    return site == Site::MoveEarlier || site == Site::CreateAfterMove;
}

// The file of an earlier attempt under the same name.
const std::string kEarlier = "3\r\nan earlier attempt\r\n";

// Runs the quiz: right, wrong, right. With a case, its fault is armed for its click, and
// its error box expected. Returns the results file as the end of the program leaves it.
std::string runQuiz(const Case* fault)
{
    QuizDriver quiz;
    quiz.form.show();
    const std::string resultsPath = quiz.path("results");
    const std::string backupPath = resultsPath + ".~1~";
    if (fault && retaking(fault->site))
        testing_support::writeBytes(resultsPath, kEarlier);
    Injector injector(quiz.path("test.txt"), resultsPath);
    quiz.start(longQuestions());
    const int answers[] = {0, 1, 2, 1}; // by click: 1 right, 2 wrong
    for (int click = 1; click <= 4; ++click) {
        const bool faulty = fault && clickOf(fault->site) == click;
        if (click == 1 && !(faulty && beforeTheNamePrompt(fault->site)))
            quiz.dialogs.answer(resultsPath);
        else if (click > 1)
            quiz.choose(answers[click - 1] == 1 ? quiz.rightPosition() : quiz.wrongPosition());
        if (faulty) {
            injector.arm(fault->site, occurrenceOf(fault->site), fault->errnoValue);
            quiz.dialogs.expectError(fault->message);
        }
        const auto before = quiz.state().current;
        const auto correctBefore = quiz.state().correct;
        const std::string questionShown = quiz.form.Label1.caption();
        quiz.click();
        if (!faulty)
            continue;
        injector.disarm();
        EXPECT_TRUE(injector.fired());

        // The state the failure leaves, then the next click going on from there.
        switch (fault->site) {
        case Site::OpenTest:
        case Site::ReadTest:
        case Site::CreateResults:
            EXPECT_EQ(quiz.step(), 0);
            EXPECT_FALSE(std::filesystem::exists(resultsPath));
            quiz.dialogs.answer(resultsPath); // asked again
            quiz.click();
            EXPECT_EQ(quiz.step(), 1);
            break;
        case Site::MoveEarlier:
        case Site::CreateAfterMove:
            // The earlier attempt is whole, under its name or already under its backup's.
            EXPECT_EQ(quiz.step(), 0);
            EXPECT_EQ(readBytes(fault->site == Site::MoveEarlier ? resultsPath : backupPath), kEarlier);
            EXPECT_NE(std::filesystem::exists(resultsPath), std::filesystem::exists(backupPath));
            quiz.dialogs.answer(resultsPath);
            quiz.click();
            EXPECT_EQ(quiz.step(), 1);
            EXPECT_EQ(readBytes(backupPath), kEarlier);
            break;
        case Site::WriteLog:
            // The question stays up, not scored; the next click logs it whole and once.
            EXPECT_EQ(quiz.step(), 1);
            EXPECT_EQ(quiz.state().current, before);
            EXPECT_EQ(quiz.state().correct, correctBefore);
            EXPECT_EQ(quiz.form.Label1.caption(), questionShown);
            quiz.click();
            EXPECT_EQ(quiz.state().current, before + 1);
            break;
        case Site::WriteSummary:
            EXPECT_EQ(quiz.step(), 2);
            EXPECT_EQ(quiz.form.Label1.caption().rfind(cp1251("Ваша оценка: "), 0), 0u);
            quiz.click(); // grades again, appends the summary, ends
            EXPECT_EQ(quiz.step(), 3);
            EXPECT_FALSE(quiz.form.widget()->isVisible());
            break;
        case Site::SyncResults:
        case Site::CloseTest:
        case Site::CloseResults:
            EXPECT_EQ(quiz.step(), 3);
            EXPECT_TRUE(quiz.form.widget()->isVisible());
            quiz.dialogs.expectError("I/O error 103.");
            quiz.click(); // the grade again, then the test file is found closed
            {
                const auto& shown = quiz.dialogs.shown();
                const auto& grade = shown.at(shown.size() - 2);
                EXPECT_EQ(grade.kind, "message");
                EXPECT_EQ(grade.text.rfind(cp1251("Ваша оценка: "), 0), 0u);
            }
            EXPECT_TRUE(quiz.form.widget()->isVisible());
            break;
        }
    }
    quiz.endProgram(); // the close box, for the runs that did not end
    const std::size_t files = std::distance(std::filesystem::directory_iterator(quiz.dir.path()), {});
    EXPECT_EQ(files, fault && retaking(fault->site) ? 3u : 2u) << "the test, the results and any backup";
    return readBytes(resultsPath);
}

TEST(FaultFreeRun, LogsEveryLine)
{
    const std::string reference = runQuiz(nullptr);
    EXPECT_EQ(std::count(reference.begin(), reference.end(), '\n'), 11);
}

class FaultTable : public testing::TestWithParam<Case> {};

// Nothing accepted is lost, and nothing is written twice.
TEST_P(FaultTable, KeepsEveryAcceptedLineOnce)
{
    EXPECT_EQ(runQuiz(&GetParam()), runQuiz(nullptr));
}

const Case kRows[] = {
    {Site::OpenTest, ENOENT, "I/O error 104."},
    {Site::OpenTest, EACCES, "I/O error 104."},
    {Site::OpenTest, EMFILE, "I/O error 104."},
    {Site::ReadTest, EIO, "I/O error 30."},
    {Site::ReadTest, EISDIR, "File access denied."},
    {Site::ReadTest, ENOMEM, "I/O error 8."},
    {Site::CreateResults, ENOENT, "Invalid filename."},
    {Site::CreateResults, ENOTDIR, "Invalid filename."},
    {Site::CreateResults, ENAMETOOLONG, "Invalid filename."},
    {Site::CreateResults, EACCES, "File access denied."},
    {Site::CreateResults, EPERM, "File access denied."},
    {Site::CreateResults, EROFS, "File access denied."},
    {Site::CreateResults, EISDIR, "File access denied."},
    {Site::CreateResults, EMFILE, "Too many open files."},
    {Site::CreateResults, ENFILE, "Too many open files."},
    {Site::CreateResults, ENOSPC, "I/O error 112."},
    {Site::CreateResults, ETXTBSY, "I/O error 32."},
    {Site::CreateResults, EBUSY, "I/O error 32."},
    {Site::CreateResults, EILSEQ, "I/O error 123."},
    {Site::MoveEarlier, EACCES, "File access denied."},
    {Site::MoveEarlier, EPERM, "File access denied."},
    {Site::MoveEarlier, EROFS, "File access denied."},
    {Site::MoveEarlier, ENAMETOOLONG, "Invalid filename."},
    {Site::MoveEarlier, ENOSPC, "I/O error 112."},
    {Site::MoveEarlier, EDQUOT, "I/O error 112."},
    {Site::MoveEarlier, EBUSY, "I/O error 32."},
    {Site::MoveEarlier, EIO, "I/O error 29."},
    {Site::CreateAfterMove, EEXIST, "I/O error 32."},
    {Site::CreateAfterMove, ENOSPC, "I/O error 112."},
    {Site::CreateAfterMove, EDQUOT, "I/O error 112."},
    {Site::CreateAfterMove, EMFILE, "Too many open files."},
    {Site::CreateAfterMove, EACCES, "File access denied."},
    {Site::CreateAfterMove, EIO, "I/O error 29."},
    {Site::WriteLog, ENOSPC, "I/O error 112."},
    {Site::WriteLog, EDQUOT, "I/O error 112."},
    {Site::WriteLog, EIO, "I/O error 29."},
    {Site::WriteLog, EFBIG, "I/O error 223."},
    {Site::WriteSummary, ENOSPC, "I/O error 112."},
    {Site::WriteSummary, EIO, "I/O error 29."},
    {Site::SyncResults, ENOSPC, "I/O error 112."},
    {Site::SyncResults, EDQUOT, "I/O error 112."},
    {Site::SyncResults, EIO, "I/O error 29."},
    {Site::CloseTest, EIO, "I/O error 30."},
    {Site::CloseResults, EIO, "I/O error 29."},
    {Site::CloseResults, ENOSPC, "I/O error 112."},
};

INSTANTIATE_TEST_SUITE_P(EveryOperationAndErrno, FaultTable, testing::ValuesIn(kRows), rowName);

} // namespace
