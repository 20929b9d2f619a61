/*
 * Drives one runtime::TextFile through creation, buffered output and closing, then compares the
 * bytes on disk with what was written. Each test creates a file through the fixture, writes pieces
 * or whole records, and reads the path back, sometimes while the file is still open, to see what
 * has left the buffer. Failures come from SystemCallFaults, which replaces a system call until the
 * object's scope ends; the inner blocks in some tests end the fault so that a retry reaches the
 * real disk. The results depend on output leaving in 128-byte blocks, so the text lengths are
 * chosen around that size.
 */
#include "runtime/TextFile.h"
#include "tests/runtime/InOutErrorMatchers.h"
#include "tests/support/Files.h"
#include "tests/support/SystemCallFaults.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::readBytes;
using testing_support::SystemCallFaults;
using testing_support::TempDir;

class TextFileWrite : public testing::Test {
protected:
    runtime::TextFile& create(const std::string& name = "results")
    {
        m_path = m_dir.file(name);
        m_file.assign(m_path);
        m_file.rewrite();
        return m_file;
    }

    void writeLine(const std::string& text)
    {
        m_file.write(text);
        m_file.writeLineEnd();
    }

    // Declared before m_file and so destroyed after it: a file that a test leaves open is closed
    // while its folder object still exists.
    TempDir m_dir;
    std::string m_path;
    runtime::TextFile m_file;
};

TEST_F(TextFileWrite, ShortLinesStayOffTheDiskUntilClosed)
{
    create();
    m_file.write(3);
    m_file.writeLineEnd();
    writeLine("question");
    writeLine("");
    // The three lines come to 3 + 10 + 2 = 15 bytes, short of a block, so the file exists but is
    // empty.
    EXPECT_EQ(readBytes(m_path), "");
    m_file.close();
    EXPECT_EQ(readBytes(m_path), "3\r\nquestion\r\n\r\n");
}

TEST_F(TextFileWrite, WholeBlocksOf128BytesGoOutAtOnce)
{
    create();
    const std::string line(100, 'a');
    writeLine(line);
    EXPECT_EQ(readBytes(m_path).size(), 0u);
    writeLine(line); // 204 bytes gathered: one block out
    // Each line is 102 bytes with its CR LF, so the block holds the first line and 26 bytes of the
    // second; the other 76 wait for the close. Blocks are cut without regard to line ends.
    EXPECT_EQ(readBytes(m_path), (line + "\r\n" + line).substr(0, 128));
    m_file.close();
    EXPECT_EQ(readBytes(m_path), line + "\r\n" + line + "\r\n");
}

TEST_F(TextFileWrite, AnExistingFileIsKeptAsItsNumberedBackup)
{
    const std::string older = "old contents of a longer file\r\n";
    testing_support::writeBytes(m_dir.file("results"), older);
    create();
    writeLine("new");
    m_file.close();
    EXPECT_EQ(readBytes(m_path), "new\r\n");
    EXPECT_EQ(readBytes(m_path + ".~1~"), older);
}

TEST_F(TextFileWrite, AnExistingEmptyFileIsTakenAsItIs)
{
    testing_support::writeBytes(m_dir.file("results"), "");
    ASSERT_EQ(::chmod(m_dir.file("results").c_str(), 0640), 0);
    create();
    writeLine("new");
    m_file.close();
    EXPECT_EQ(readBytes(m_path), "new\r\n");
    EXPECT_EQ(std::filesystem::status(m_path).permissions(), std::filesystem::perms(0640));
    // A single directory entry shows that no backup was made: with nothing in the old file to
    // keep, it is reused along with its mode.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

TEST_F(TextFileWrite, FullDiskFailsAtTheWriteThatCompletesABlock)
{
    create();
    SystemCallFaults faults;
    faults.onWrite(SystemCallFaults::failWrite(ENOSPC));
    const std::string line(60, 'q');
    m_file.write(line);
    m_file.writeLineEnd();
    m_file.write(line);
    m_file.writeLineEnd(); // 124 bytes: still buffered
    try {
        // 124 + 4 = 128 bytes fill the block exactly, so the error surfaces in this call and not
        // in the earlier ones that gathered the rest.
        m_file.write("abcd");
        FAIL() << "no error at the 128th byte";
    } catch (const runtime::EInOutError& error) {
        EXPECT_EQ(error.errorCode(), runtime::kDiskFull);
        EXPECT_STREQ(error.what(), "I/O error 112");
    }
}

TEST_F(TextFileWrite, CreationErrors)
{
    std::filesystem::create_directory(m_dir.file("folder"));
    const std::pair<std::string, runtime::IoErrorCode> cases[] = {
        {m_dir.file("missing/results"), runtime::kInvalidFilename},
        {m_dir.file("folder"), runtime::kAccessDenied},
        {"", runtime::kInvalidFilename},
        {"   ", runtime::kInvalidFilename},
    };
    for (const auto& [name, number] : cases) {
        m_file.assign(name);
        EXPECT_INOUT_ERROR(m_file.rewrite(), number);
        EXPECT_FALSE(m_file.isOpen());
    }
}

TEST_F(TextFileWrite, ReadOnlyFileIsAccessDenied)
{
    // Root ignores file modes, so the refusal comes from under the system calls.
    SystemCallFaults faults;
    faults.onOpen(SystemCallFaults::failOpen(EACCES));
    m_file.assign(m_dir.file("read-only"));
    EXPECT_INOUT_ERROR(m_file.rewrite(), runtime::kAccessDenied);
}

TEST_F(TextFileWrite, WrongModeAndClosedFile)
{
    m_file.assign(m_dir.file("results"));
    EXPECT_INOUT_ERROR(m_file.write("x"), runtime::kFileNotOpenForOutput);
    EXPECT_INOUT_ERROR(m_file.writeLineEnd(), runtime::kFileNotOpenForOutput);
    EXPECT_INOUT_ERROR(m_file.close(), runtime::kFileNotOpen);
    // The refused calls leave the object usable: the same file can still be created, and then
    // refuses reading.
    create();
    EXPECT_INOUT_ERROR(m_file.readString(), runtime::kFileNotOpenForInput);
}

TEST_F(TextFileWrite, AFailedLineIsWrittenWholeAndOnceOnRetry)
{
    create();
    writeLine(std::string(100, 'a'));
    {
        SystemCallFaults faults;
        faults.onWrite(SystemCallFaults::failWrite(ENOSPC));
        m_file.write(std::string(20, 'b'));
        // The first line's 102 bytes and the b's make 122, which still fits. The c's bring it to
        // 142, so a block is due and fails. The b's are dropped too, although their own write
        // succeeded: the buffer goes back to the end of the last finished line.
        EXPECT_INOUT_ERROR(m_file.write(std::string(20, 'c')), runtime::kDiskFull);
    }
    // The retry writes the whole line again, and nothing of the failed one stays.
    writeLine(std::string(40, 'd'));
    m_file.close();
    EXPECT_EQ(readBytes(m_path), std::string(100, 'a') + "\r\n" + std::string(40, 'd') + "\r\n");
}

// Lets the first `blocks` writes through, each putting at most 128 bytes on the disk (a
// short write), then fails every one with EIO.
SystemCallFaults::WriteCall failAfter(int& blocks)
{
    // The counter is held by reference, so it must outlive the handler, and a test can refill it
    // between calls.
    return [&blocks](int fd, const void* buffer, size_t count) -> ssize_t {
        if (blocks-- > 0)
            return runtime::realSystemCalls().write(fd, buffer, std::min<size_t>(count, 128));
        errno = EIO;
        return -1;
    };
}

const std::string kAccepted = std::string(100, 'a') + "\r\n";
const std::string kQuestion(200, 'q');
const std::string kAnswer = "answer";
// 200 + 2 + 6 + 2 = 210 bytes, more than one block, so a record can fail with its first part
// already on the disk.
const std::string kRecord = kQuestion + "\r\n" + kAnswer + "\r\n";

TEST_F(TextFileWrite, ARecordIsTakenBackWholeFromTheBlocksWrittenToo)
{
    create();
    m_file.writeRecord({std::string(100, 'a')});
    {
        SystemCallFaults faults;
        int blocks = 1; // the record's first block goes out, its second fails
        faults.onWrite(failAfter(blocks));
        EXPECT_INOUT_ERROR(m_file.writeRecord({kQuestion, kAnswer}), runtime::kWriteFault);
    }
    // The cut goes back to the 102 bytes of the earlier record, not to a multiple of 128.
    EXPECT_EQ(readBytes(m_path), kAccepted) << "the record's first block is cut off the file";
    m_file.writeRecord({kQuestion, kAnswer});
    m_file.close();
    EXPECT_EQ(readBytes(m_path), kAccepted + kRecord);
}

TEST_F(TextFileWrite, ACutThatFailsIsMadeBeforeAnythingElseIsWritten)
{
    create();
    m_file.writeRecord({std::string(100, 'a')});
    {
        SystemCallFaults faults;
        int blocks = 1;
        faults.onWrite(failAfter(blocks));
        int cuts = 2; // the cut fails when the record fails, and again at the first retry
        faults.onTruncate([&cuts](int fd, off_t length) {
            if (cuts-- > 0) {
                errno = EIO;
                return -1;
            }
            return runtime::realSystemCalls().truncate(fd, length);
        });
        EXPECT_INOUT_ERROR(m_file.writeRecord({kQuestion, kAnswer}), runtime::kWriteFault);
        // 102 + 128 = 230 bytes: the earlier record was on the disk before the faults began, since
        // the one write let through adds at most 128.
        EXPECT_EQ(readBytes(m_path).size(), kAccepted.size() + 128)
            << "the record's first block is still there";
        // Writes would now succeed, so the next error can only come from the cut. The call after
        // it finds the cuts used up, truncates for real and writes the record once.
        blocks = 10;
        EXPECT_INOUT_ERROR(m_file.writeRecord({kQuestion, kAnswer}), runtime::kWriteFault);
        m_file.writeRecord({kQuestion, kAnswer});
    }
    m_file.close();
    EXPECT_EQ(readBytes(m_path), kAccepted + kRecord);
}

TEST_F(TextFileWrite, ARecordIsTheLinesEachEndedByCrLf)
{
    create();
    m_file.writeRecord({"one", "", "3"});
    m_file.write(4);
    m_file.writeLineEnd();
    m_file.close();
    EXPECT_EQ(readBytes(m_path), "one\r\n\r\n3\r\n4\r\n");
}

TEST_F(TextFileWrite, ShortWritesAreCompleted)
{
    create();
    SystemCallFaults faults;
    // At most 10 bytes land per call, so the 302 bytes take at least 31 calls, each going on from
    // where the last one stopped.
    faults.onWrite([](int fd, const void* buffer, size_t count) {
        return runtime::realSystemCalls().write(fd, buffer, count < 10 ? count : 10);
    });
    const std::string line(300, 'z');
    writeLine(line);
    m_file.close();
    EXPECT_EQ(readBytes(m_path), line + "\r\n");
}

TEST_F(TextFileWrite, FailedCloseKeepsTheBufferForTheNextClose)
{
    create();
    writeLine("kept");
    {
        SystemCallFaults faults;
        faults.onWrite(SystemCallFaults::failWrite(EIO));
        EXPECT_INOUT_ERROR(m_file.close(), runtime::kWriteFault);
    }
    // Still open, because the unwritten bytes would otherwise be lost; the second close writes
    // them.
    EXPECT_TRUE(m_file.isOpen());
    m_file.close();
    EXPECT_EQ(readBytes(m_path), "kept\r\n");
}

TEST_F(TextFileWrite, ErrorOfTheCloseCallItself)
{
    create();
    SystemCallFaults faults;
    faults.onClose(SystemCallFaults::failClose(EIO));
    EXPECT_INOUT_ERROR(m_file.close(), runtime::kWriteFault);
    // Unlike a failed write, a failed close call leaves nothing to retry, so the file counts as
    // closed even though the error is reported.
    EXPECT_FALSE(m_file.isOpen());
}

TEST_F(TextFileWrite, DestructorWritesOutTheTail)
{
    const std::string path = m_dir.file("tail");
    {
        runtime::TextFile file;
        file.assign(path);
        file.rewrite();
        file.write("unfinished quiz");
        file.writeLineEnd();
    }
    EXPECT_EQ(readBytes(path), "unfinished quiz\r\n");
}

TEST_F(TextFileWrite, NameIsTakenFromWindows1251)
{
    const std::string cp1251Name = testing_support::cp1251("Иванов Иван");
    m_file.assign(m_dir.file(cp1251Name));
    m_file.rewrite();
    m_file.close();
    // The name went in as Windows-1251 bytes and is looked up here in UTF-8, so it was converted
    // on the way to the disk.
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "Иванов Иван"));
}

} // namespace
