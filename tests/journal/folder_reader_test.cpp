#include "journal/FolderReader.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using journal::Reading;
using testing_support::TempDir;
using testing_support::writeBytes;

// An exclusive lock on the whole file through its own open file description, held as long
// as the object lives: what a program writing a results file holds.
class WriteLock {
public:
    explicit WriteLock(const std::string& path) : m_fd(::open(path.c_str(), O_WRONLY))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (m_fd < 0 || ::fcntl(m_fd, F_OFD_SETLK, &lock) != 0)
            throw std::runtime_error("cannot lock " + path);
    }
    ~WriteLock() { ::close(m_fd); }

private:
    int m_fd;
};

const journal::FolderFile& named(const std::vector<journal::FolderFile>& files, const std::string& name)
{
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const auto& file) { return file.name == name; });
    if (found == files.end())
        throw std::runtime_error("no " + name);
    return *found;
}

TEST(FolderReader, AFileHeldForWritingIsBeingWritten)
{
    TempDir dir;
    writeBytes(dir.file("writing"), "2\r\nQ1\r\n");
    writeBytes(dir.file("closed"), "2\r\nQ1\r\n");
    const WriteLock lock(dir.file("writing"));

    const auto files = journal::readFolder(dir.path().string(), {}, {});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(named(files, "writing").reading, Reading::BeingWritten);
    EXPECT_EQ(named(files, "writing").bytes, "2\r\nQ1\r\n");
    EXPECT_EQ(named(files, "closed").reading, Reading::Closed);
}

// A quiz's way of writing: open, lock, empty, then 128-byte blocks, the rest at closing.
// `started` is set once the file is locked and empty; after the first block the writer
// waits for `seen`, so that a reader surely meets the file while it is written.
void writeAsTheQuizDoes(const std::string& path, const std::string& bytes, std::atomic<bool>& started,
                        const std::atomic<bool>& seen)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::ftruncate(fd, 0) != 0)
        throw std::runtime_error("cannot start writing " + path);
    started = true;
    for (std::size_t at = 0; at < bytes.size(); at += journal::kBlockSize) {
        const std::size_t size = std::min(journal::kBlockSize, bytes.size() - at);
        if (::write(fd, bytes.data() + at, size) != static_cast<ssize_t>(size))
            throw std::runtime_error("cannot write " + path);
        while (at == 0 && !seen)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ::close(fd);
}

TEST(FolderReader, AFileBeingWrittenIsNeverReadAsFinishedUntilItIs)
{
    TempDir dir;
    const std::string path = dir.file("pupil");
    std::string finished = "20\r\n";
    for (int k = 1; k <= 20; ++k)
        finished += "Question " + std::to_string(k) + "\r\nAnswer\r\n";
    finished += testing_support::cp1251("Количество правильных ответов\r\n20\r\nВаша оценка\r\n5\r\n");

    for (int run = 0; run < 3; ++run) {
        writeBytes(path, finished); // the previous run's file, replaced by the next
        std::atomic<bool> started = false, seen = false;
        std::thread writer([&] { writeAsTheQuizDoes(path, finished, started, seen); });
        while (!started)
            std::this_thread::yield();
        // Read over and over until the file reads as finished: then it must be whole.
        for (bool finishedSeen = false; !finishedSeen;) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0) {
                ADD_FAILURE() << "cannot open " << path;
                break;
            }
            const journal::FolderFile file = journal::readOpenFile(fd, "pupil");
            ::close(fd);
            const auto parsed = journal::parseResults(file.bytes, file.reading);
            seen = seen || file.reading == Reading::BeingWritten;
            finishedSeen = parsed.results && parsed.results->summary;
            if (finishedSeen) {
                EXPECT_EQ(file.bytes, finished);
            }
        }
        writer.join();
    }
}

TEST(FolderReader, AReadLockIsNoWriter)
{
    TempDir dir;
    writeBytes(dir.file("test"), "1\r\n");
    const int fd = ::open(dir.file("test").c_str(), O_RDONLY);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(named(journal::readFolder(dir.path().string(), {}, {}), "test").reading, Reading::Closed);
    ::close(fd);
}

TEST(FolderReader, OtherThanRegularFilesComeBackUnreadWithoutBlocking)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "subfolder");
    writeBytes(dir.file("left out"), "1\r\n");
    writeBytes(dir.file("modified"), "1\r\n");
    const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("modified").c_str(), times, 0), 0);

    const auto files = journal::readFolder(dir.path().string(), {"left out"}, {});
    ASSERT_EQ(files.size(), 3u);
    EXPECT_FALSE(named(files, "fifo").unreadable.empty());
    EXPECT_EQ(named(files, "subfolder").unreadable, "это папка");
    EXPECT_TRUE(named(files, "modified").unreadable.empty());
    EXPECT_EQ(named(files, "modified").modified.tv_sec, 1'700'000'000);
}

TEST(FolderReader, ProgressCountsEveryFile)
{
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        writeBytes(dir.file(std::to_string(i)), "0\r\n");
    std::vector<std::size_t> done;
    journal::readFolder(dir.path().string(), {}, [&](std::size_t n, std::size_t total) {
        EXPECT_EQ(total, 5u);
        done.push_back(n);
    });
    EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
}

TEST(FolderReader, AMissingFolderThrows)
{
    EXPECT_THROW(journal::readFolder("/nonexistent/folder", {}, {}), std::system_error);
}

} // namespace
