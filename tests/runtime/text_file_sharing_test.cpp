// Opening and creating against what else holds a file: the locks, the open test named as
// the results file, special files that must never block, and the tail written out when the
// process exits with the files still open.
#include "runtime/TextFile.h"
#include "tests/runtime/InOutErrorMatchers.h"
#include "tests/support/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

const std::string kTest = "2\r\n1\r\nQ\r\nA\r\nB\r\nC\r\nD\r\n";

// A descriptor of its own on a file, as another program would have.
class OtherOpening {
public:
    explicit OtherOpening(const std::string& path, int flags = O_RDWR)
        : m_fd(::open(path.c_str(), flags | O_CLOEXEC))
    {
    }
    OtherOpening(const OtherOpening&) = delete;
    OtherOpening& operator=(const OtherOpening&) = delete;
    ~OtherOpening()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool lock(short type)
    {
        struct flock lock {};
        lock.l_type = type;
        return ::fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
    }

    // The lock another opening holds that would stop one of `type`, F_UNLCK for none.
    short conflictingLock(short type)
    {
        struct flock lock {};
        lock.l_type = type;
        EXPECT_EQ(::fcntl(m_fd, F_OFD_GETLK, &lock), 0);
        return lock.l_type;
    }

private:
    int m_fd;
};

class TextFileSharing : public testing::Test {
protected:
    void SetUp() override { writeBytes(m_testPath, kTest); }

    void openTest()
    {
        m_test.assign(m_testPath);
        m_test.reset();
        ASSERT_TRUE(m_test.isOpen());
    }

    TempDir m_dir;
    const std::string m_testPath = m_dir.file("test.txt");
    const std::string m_resultsPath = m_dir.file("Ivanov");
    runtime::TextFile m_test;
    runtime::TextFile m_results;
};

TEST_F(TextFileSharing, TheOpenTestCannotBeCreatedUnderAnyOfItsNames)
{
    openTest();
    std::filesystem::create_hard_link(m_testPath, m_dir.file("hard link"));
    std::filesystem::create_symlink(m_testPath, m_dir.file("symbolic link"));
    const std::pair<std::string, runtime::IoErrorCode> names[] = {
        {m_testPath, runtime::kSharingViolation},
        {m_dir.file("hard link"), runtime::kSharingViolation},
        {m_dir.file(".") + "/test.txt", runtime::kSharingViolation},
        {m_dir.file("symbolic link"), runtime::kAccessDenied}, // never followed at all
    };
    for (const auto& [name, number] : names) {
        SCOPED_TRACE(name);
        m_results.assign(name);
        EXPECT_INOUT_ERROR(m_results.rewrite(), number);
        EXPECT_FALSE(m_results.isOpen());
        EXPECT_EQ(readBytes(m_testPath), kTest);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 3) << "nothing renamed";
    EXPECT_EQ(m_test.readInteger(), 2); // the test is still open and unread
}

TEST_F(TextFileSharing, AResultsFileAnotherProgramHoldsStaysAsItWas)
{
    const std::string otherResults = "3\r\nsomeone else's answers\r\n";
    writeBytes(m_resultsPath, otherResults);
    OtherOpening other(m_resultsPath);
    ASSERT_TRUE(other.lock(F_WRLCK));
    m_results.assign(m_resultsPath);
    EXPECT_INOUT_ERROR(m_results.rewrite(), runtime::kSharingViolation);
    EXPECT_EQ(readBytes(m_resultsPath), otherResults);
    EXPECT_FALSE(std::filesystem::exists(m_resultsPath + ".~1~")) << "moved aside while held";
}

TEST_F(TextFileSharing, TheResultsFileIsLockedForWritingUntilClosed)
{
    const std::string older = "an older run's results, longer than the new ones\r\n";
    writeBytes(m_resultsPath, older);
    m_results.assign(m_resultsPath);
    m_results.rewrite();
    OtherOpening journal(m_resultsPath, O_RDONLY);
    EXPECT_EQ(journal.conflictingLock(F_RDLCK), F_WRLCK);
    EXPECT_EQ(readBytes(m_resultsPath), ""); // a new file; the older one kept aside
    EXPECT_EQ(readBytes(m_resultsPath + ".~1~"), older);
    OtherOpening backup(m_resultsPath + ".~1~", O_RDONLY);
    EXPECT_EQ(backup.conflictingLock(F_WRLCK), F_UNLCK) << "the backup is not held";
    m_results.write("1");
    m_results.writeLineEnd();
    m_results.close();
    EXPECT_EQ(journal.conflictingLock(F_RDLCK), F_UNLCK);
    EXPECT_EQ(readBytes(m_resultsPath), "1\r\n");
}

TEST_F(TextFileSharing, TheOpenTestIsSharedForReadingOnly)
{
    openTest();
    OtherOpening writer(m_testPath);
    EXPECT_FALSE(writer.lock(F_WRLCK));
    OtherOpening reader(m_testPath, O_RDONLY);
    EXPECT_TRUE(reader.lock(F_RDLCK));
    m_test.close();
    EXPECT_EQ(writer.conflictingLock(F_WRLCK), F_RDLCK); // only the other reader's is left
}

TEST_F(TextFileSharing, ATestBeingWrittenIsNotOpened)
{
    OtherOpening writer(m_testPath);
    ASSERT_TRUE(writer.lock(F_WRLCK));
    m_test.assign(m_testPath);
    m_test.reset();
    EXPECT_FALSE(m_test.isOpen());
    EXPECT_INOUT_ERROR(m_test.readInteger(), runtime::kFileNotOpenForInput);
}

// Names that are no disk file: each is refused at once, never waited on.
TEST_F(TextFileSharing, SpecialFilesAreRefusedWithoutBlocking)
{
    const std::string fifo = m_dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = m_dir.file("socket");
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (const std::string& name : {fifo, socketPath, std::string("/dev/null"), std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        m_test.assign(name);
        m_test.reset();
        EXPECT_INOUT_ERROR(m_test.readInteger(), runtime::kFileNotOpenForInput);
        m_results.assign(name);
        EXPECT_INOUT_ERROR(m_results.rewrite(), runtime::kFileNotOpenForOutput);
    }
    // A FIFO that someone reads opens for writing, and is refused all the same.
    OtherOpening reader(fifo, O_RDONLY | O_NONBLOCK);
    m_results.assign(fifo);
    EXPECT_INOUT_ERROR(m_results.rewrite(), runtime::kFileNotOpenForOutput);
    ::close(server);
}

TEST_F(TextFileSharing, ExitingWithTheFilesOpenWritesOutTheTail)
{
    EXPECT_EXIT(
        {
            openTest();
            m_results.assign(m_resultsPath);
            m_results.rewrite();
            m_results.write("a line shorter than a block");
            m_results.writeLineEnd();
            std::exit(1); // as Qt does when the display connection breaks
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(readBytes(m_resultsPath), "a line shorter than a block\r\n");
}

} // namespace
