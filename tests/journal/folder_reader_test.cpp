#include "journal/FolderReader.h"

#include "quiz/core/Limits.h"
#include "tests/support/Files.h"
#include "tests/support/TimeLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

using journal::Reading;
using testing_support::TempDir;
using testing_support::writeBytes;

// An exclusive lock on the whole file through its own open file description, held as long
// as the object lives: what a program writing a results file holds.
class WriteLock {
public:
    explicit WriteLock(const std::string& path)
        : m_fd(::open(path.c_str(), O_WRONLY))
    {
        // Zeroing matters: l_start 0 with l_len 0 covers the file to its end however far it grows,
        // and the F_OFD_ commands require l_pid to be 0.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (m_fd < 0 || ::fcntl(m_fd, F_OFD_SETLK, &lock) != 0)
            throw std::runtime_error("cannot lock " + path);
    }
    // The lock belongs to the open file description, so closing its one descriptor releases it.
    ~WriteLock() { ::close(m_fd); }

private:
    int m_fd;
};

// The reference points into `files`, so the vector must outlive its use. A missing name throws,
// which fails the test instead of reading past the end.
const journal::FolderFile& named(const std::vector<journal::FolderFile>& files, const std::string& name)
{
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const auto& file) { return file.name == name; });
    if (found == files.end())
        throw std::runtime_error("no " + name);
    return *found;
}

// The files kept as results.
std::vector<journal::FolderFile> kept(const std::vector<journal::FolderFile>& files)
{
    std::vector<journal::FolderFile> results;
    std::copy_if(files.begin(), files.end(), std::back_inserter(results),
                 [](const auto& file) { return file.unreadable.empty(); });
    return results;
}

// `count` empty lines, each ended as a results file's are.
std::string blankLines(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "\r\n";
    return text;
}

// A closed results file of one question, its answer as long as makes `size` bytes.
std::string resultsOfSize(std::size_t size)
{
    const std::string start = "1\r\nQ\r\n";
    return start + std::string(size - start.size() - 2, 'a') + "\r\n";
}

TEST(FolderReader, AFileHeldForWritingIsBeingWritten)
{
    TempDir dir;
    writeBytes(dir.file("writing"), "2\r\nQ1\r\n");
    writeBytes(dir.file("closed"), "2\r\nQ1\r\n");
    const WriteLock lock(dir.file("writing"));

    const auto files = journal::readFolder(dir.path().string(), {}, {}).files;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(named(files, "writing").reading, Reading::BeingWritten);
    EXPECT_EQ(named(files, "writing").bytes, "2\r\nQ1\r\n");
    EXPECT_EQ(named(files, "closed").reading, Reading::Closed);
}

// Each file read carries its owner's uid, as the open file has it; one not opened carries none.
TEST(FolderReader, AFileReadCarriesItsOwner)
{
    TempDir dir;
    writeBytes(dir.file("own"), "0\r\n");
    writeBytes(dir.file("given"), "0\r\n");
    std::filesystem::create_symlink("own", dir.file("link"));
    // Another account's file, where this test may give one away.
    constexpr uid_t kOther = 4'000'000'123;
    const bool givenAway = ::chown(dir.file("given").c_str(), kOther, static_cast<gid_t>(-1)) == 0;

    const auto files = journal::readFolder(dir.path().string(), {}, {}).files;
    EXPECT_EQ(named(files, "own").owner, ::geteuid());
    EXPECT_EQ(named(files, "given").owner, givenAway ? kOther : ::geteuid());
    EXPECT_FALSE(named(files, "link").owner.has_value());
}

// A quiz's way of writing: open, lock, empty, then 128-byte blocks, the rest at closing.
// `started` is set once the file is locked and empty; after the first block the writer
// waits for `seen`, so that a reader surely meets the file while it is written.
void writeAsTheQuizDoes(const std::string& path, const std::string& bytes, std::atomic<bool>& started,
                        const std::atomic<bool>& seen)
{
    // Opened without O_TRUNC: emptying the file before the lock is held would leave a moment when
    // it is empty yet looks closed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::ftruncate(fd, 0) != 0)
        throw std::runtime_error("cannot start writing " + path);
    started = true;
    for (std::size_t at = 0; at < bytes.size(); at += journal::kBlockSize) {
        // The last block is what remains. The 466 bytes of the test below go out as 128, 128, 128
        // and 82.
        const std::size_t size = std::min(journal::kBlockSize, bytes.size() - at);
        if (::write(fd, bytes.data() + at, size) != static_cast<ssize_t>(size))
            throw std::runtime_error("cannot write " + path);
        // Only the first block waits, with the lock still held. The reader therefore has to report
        // BeingWritten at least once before the file can grow further.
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
    // 4 bytes for the count, 9 pairs of 20 bytes, 11 of 21 and a summary of 51 make 466, so the
    // file spans several blocks and has states between empty and whole.
    std::string finished = "20\r\n";
    for (int k = 1; k <= 20; ++k)
        finished += "Question " + std::to_string(k) + "\r\nAnswer\r\n";
    finished += testing_support::cp1251("Количество правильных ответов\r\n20\r\nВаша оценка\r\n5\r\n");

    for (int run = 0; run < 3; ++run) {
        writeBytes(path, finished); // the previous run's file, replaced by the next
        std::atomic<bool> started = false, seen = false;
        std::thread writer([&] { writeAsTheQuizDoes(path, finished, started, seen); });
        // Until the writer has locked and emptied the file, it still holds the whole text written
        // above. A read in that time would end the loop without meeting a file in writing.
        while (!started)
            std::this_thread::yield();
        // Read over and over until the file reads as finished: then it must be whole.
        for (bool finishedSeen = false; !finishedSeen;) {
            // A new open in each pass starts at offset 0 with a description of its own, apart from
            // the writer's lock.
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0) {
                ADD_FAILURE() << "cannot open " << path;
                break;
            }
            const journal::FolderFile file = journal::readOpenFile(fd, "pupil");
            ::close(fd);
            const auto parsed = journal::parseResults(file.bytes, file.reading);
            // Once true it stays true. Setting it is what lets the writer go past its first block.
            seen = seen || file.reading == Reading::BeingWritten;
            finishedSeen = parsed.results && parsed.results->summary;
            if (finishedSeen) {
                EXPECT_EQ(file.bytes, finished);
            }
        }
        // The writer must be done with the path before the next run writes it afresh.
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
    EXPECT_EQ(named(journal::readFolder(dir.path().string(), {}, {}).files, "test").reading, Reading::Closed);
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

    const auto files = journal::readFolder(dir.path().string(), {"left out"}, {}).files;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_FALSE(named(files, "fifo").unreadable.empty());
    EXPECT_EQ(named(files, "subfolder").unreadable, "это папка");
    EXPECT_TRUE(named(files, "modified").unreadable.empty());
    EXPECT_EQ(named(files, "modified").modified.tv_sec, 1'700'000'000);
}

// What a pupil may leave in a shared folder: nothing of it is followed, opened when it is
// not a regular file, or read beyond what a results file can be.
TEST(FolderReader, WhatIsNotAResultsFileIsNeverFollowedOpenedOrReadWhole)
{
    TempDir dir, elsewhere;
    const std::string finished = "0\r\n"
                                 + testing_support::cp1251(
                                     "Количество правильных ответов\r\n0\r\nВаша оценка\r\n1\r\n");
    writeBytes(elsewhere.file("teachers"), finished);
    std::filesystem::create_symlink(elsewhere.file("teachers"), dir.file("link to a file"));
    std::filesystem::create_symlink("/etc/passwd", dir.file("link out"));
    std::filesystem::create_directory_symlink(elsewhere.path(), dir.file("link to a folder"));
    const auto sparse = [&](const std::string& name, off_t size) {
        writeBytes(dir.file(name), "");
        ASSERT_EQ(::truncate(dir.file(name).c_str(), size), 0);
    };
    sparse("64 GiB", off_t(64) << 30);
    sparse("one byte too many", off_t(journal::kMaxResultsFileSize) + 1);
    writeBytes(dir.file("largest read"), resultsOfSize(journal::kMaxResultsFileSize));
    // No driver answers to this device: opening it would fail with its own error.
    const bool device = ::geteuid() == 0
                        && ::mknod(dir.file("device").c_str(), S_IFCHR | 0666, makedev(240, 0)) == 0;

    // Nothing waited for (a wall-clock limit, scaled), nothing read of the holes (CPU time).
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = testing_support::processCpuSeconds();
    const auto files = journal::readFolder(dir.path().string(), {}, {}).files;
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(testing_support::scaledMs(1000)));
    EXPECT_LT(testing_support::processCpuSeconds() - cpuStart, testing_support::cpuSecondsLimit(1.0));
    for (const char* link : {"link to a file", "link out", "link to a folder"}) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(named(files, link).bytes.empty());
        EXPECT_NE(named(files, link).unreadable.find("символическая ссылка"), std::string::npos);
    }
    for (const char* huge : {"64 GiB", "one byte too many"}) {
        SCOPED_TRACE(huge);
        EXPECT_TRUE(named(files, huge).bytes.empty());
        EXPECT_NE(named(files, huge).unreadable.find("16 МиБ"), std::string::npos);
    }
    EXPECT_EQ(named(files, "largest read").unreadable, "");
    EXPECT_EQ(named(files, "largest read").bytes.size(), journal::kMaxResultsFileSize);
    if (device) {
        EXPECT_EQ(named(files, "device").unreadable, "это не обычный файл, а устройство или канал");
    }
}

TEST(FolderReader, AFileGrowingWhileReadIsReadNoFurtherThanItsSize)
{
    TempDir dir;
    const std::string path = dir.file("growing");
    writeBytes(path, std::string(1 << 20, 'x'));
    std::atomic<bool> stop = false;
    std::thread grower([&] {
        // From 2 MiB up in steps of 1 MiB, with no pause, so the size can change between a
        // reader's look at it and its reads.
        for (off_t size = 2 << 20; !stop; size += 1 << 20)
            ::truncate(path.c_str(), size);
    });
    for (int i = 0; i < 20; ++i) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const journal::FolderFile file = journal::readOpenFile(fd, "growing");
        ::close(fd);
        EXPECT_LE(file.bytes.size(), journal::kMaxResultsFileSize);
    }
    // The grower loops until this is set, so join() would otherwise never return.
    stop = true;
    grower.join();
}

// What the results files kept from a folder count, bytes and lines (kLineCost each).
std::size_t keptCost(const std::vector<journal::FolderFile>& files)
{
    std::size_t cost = 0;
    for (const journal::FolderFile& file : files)
        cost += file.bytes.size()
                + journal::kLineCost
                      * static_cast<std::size_t>(std::count(file.bytes.begin(), file.bytes.end(), '\n'));
    return cost;
}

// Past kMaxFolderBytes kept the rest is not, however many large results files there are.
TEST(FolderReader, TheBytesKeptFromAFolderAreBounded)
{
    TempDir dir;
    const std::string results = resultsOfSize(journal::kMaxResultsFileSize);
    const std::size_t fit = journal::kMaxFolderBytes / (results.size() + 3 * journal::kLineCost);
    for (std::size_t i = 0; i < fit + 3; ++i)
        writeBytes(dir.file(std::to_string(i)), results);
    const auto files = journal::readFolder(dir.path().string(), {}, {}).files;
    EXPECT_EQ(kept(files).size(), fit);
    EXPECT_LE(keptCost(files), journal::kMaxFolderBytes);
    // The first by name are kept, whatever order the folder lists them in.
    for (std::size_t i = 0; i < fit + 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(named(files, std::to_string(i)).unreadable.empty(), i < fit);
    }
}

// Many small results files of short lines: each line counts as kLineCost bytes more, so
// fewer of them are kept than their bytes alone would allow.
TEST(FolderReader, TheLinesKeptFromAFolderAreBoundedToo)
{
    TempDir dir;
    std::string lines = std::to_string(quiz::kMaxQuestions) + "\r\n";
    for (int i = 0; i < 2 * quiz::kMaxQuestions; ++i)
        lines += "\r\n";
    const std::size_t cost = lines.size() + (1 + 2 * quiz::kMaxQuestions) * journal::kLineCost;
    const std::size_t fit = journal::kMaxFolderBytes / cost;
    for (std::size_t i = 0; i < fit + 10; ++i)
        writeBytes(dir.file(std::to_string(i)), lines);
    EXPECT_EQ(kept(journal::readFolder(dir.path().string(), {}, {}).files).size(), fit);
}

// Files that are not results, however large or many their lines, leave the limit to those
// that are: each is read no further than a results file can go, and dropped.
TEST(FolderReader, FilesThatAreNotResultsNeverCrowdOutThoseThatAre)
{
    TempDir dir;
    const std::string results = resultsOfSize(journal::kMaxResultsFileSize);
    const std::size_t fit = journal::kMaxFolderBytes / (results.size() + 3 * journal::kLineCost);
    // Named to come first, and to come first in no particular listing either.
    for (int i = 0; i < 20; ++i)
        writeBytes(dir.file("0 blank lines " + std::to_string(i)), blankLines(std::size_t(1) << 19));
    for (int i = 0; i < 5; ++i)
        writeBytes(dir.file("0 not results " + std::to_string(i)),
                   std::string(journal::kMaxResultsFileSize, 'x'));
    for (std::size_t i = 0; i < fit; ++i)
        writeBytes(dir.file("pupil " + std::to_string(i)), results);
    const auto files = journal::readFolder(dir.path().string(), {}, {}).files;
    EXPECT_EQ(kept(files).size(), fit);
    for (const journal::FolderFile& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(file.unreadable.empty(), file.name.starts_with("pupil "));
    }
    EXPECT_NE(named(files, "0 blank lines 0").unreadable.find("больше 205 строк"), std::string::npos);
}

TEST(FolderReader, ReadingStopsAtTheLineEndPastTheMostAResultsFileHolds)
{
    TempDir dir;
    const std::size_t most = journal::kMaxResultsLines;
    writeBytes(dir.file("blank lines"), std::string(std::size_t(1) << 20, '\n'));
    writeBytes(dir.file("most lines"), std::string(most, '\n'));
    for (const auto& [name, size] : {std::pair{"blank lines", most + 1}, std::pair{"most lines", most}}) {
        SCOPED_TRACE(name);
        const int fd = ::open(dir.file(name).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(journal::readOpenFile(fd, name).bytes.size(), size);
        ::close(fd);
    }
}

// The first kMaxFolderEntries results names by their bytes are read; the rest are passed
// over, named as far as kMaxNamedSkips, then counted; so are hidden files, however many.
TEST(FolderReader, AFolderOfTooManyNamesIsReadAsFarAsTheFirstByName)
{
    TempDir dir;
    char name[16];
    for (std::size_t i = 0; i <= journal::kMaxFolderEntries; ++i) {
        std::snprintf(name, sizeof name, "%06zu", i);
        writeBytes(dir.file(name), "0\r\n");
        std::snprintf(name, sizeof name, ".%06zu", i);
        ::close(::open(dir.file(name).c_str(), O_WRONLY | O_CREAT, 0644));
    }
    const auto contents = journal::readFolder(dir.path().string(), {}, {});
    EXPECT_EQ(kept(contents.files).size(), journal::kMaxFolderEntries);
    std::snprintf(name, sizeof name, "%06zu", journal::kMaxFolderEntries);
    EXPECT_NE(named(contents.files, name).unreadable.find("прочитаны первые по имени"), std::string::npos);
    EXPECT_EQ(contents.files.size(), journal::kMaxFolderEntries + journal::kMaxNamedSkips);
    std::size_t unnamed = 0;
    for (const journal::SkipCount& count : contents.unnamed) {
        EXPECT_NE(count.why.find("начинается с точки"), std::string::npos);
        unnamed += count.files;
    }
    EXPECT_EQ(unnamed, journal::kMaxFolderEntries + 2 - journal::kMaxNamedSkips);
}

TEST(FolderReader, ProgressCountsEveryFile)
{
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        writeBytes(dir.file(std::to_string(i)), "0\r\n");
    // Kept in the order of the calls: the comparison below fails on a file skipped, counted twice
    // or reported out of turn.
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
