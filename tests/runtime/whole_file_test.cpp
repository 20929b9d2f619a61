#include "runtime/WholeFile.h"
#include "tests/support/Files.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TimeLimits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::SystemCallFaults;
using testing_support::TempDir;
using testing_support::writeBytes;

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t modeOf(const std::string& path)
{
    // lstat describes the name itself. With stat, a link left at the target would be reported as
    // the regular file behind it and would pass the S_ISREG check.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("no " + path);
    return status.st_mode;
}

// Whatever stood at the target's name, or beside it under the old temporary name, the new
// file takes the target's name as a regular file of its own, and nothing it pointed at is
// touched: a link is replaced, not followed; a FIFO does not block.
TEST(WholeFile, ReplacesWhateverStoodAtTheNameWithoutUsingIt)
{
    struct Case {
        const char* what;
        std::function<void(const TempDir& dir, const std::string& outside)> plant;
    };
    const Case cases[] = {
        {"nothing", [](const TempDir&, const std::string&) {}},
        {"an old file", [](const TempDir& dir, const std::string&) { writeBytes(dir.file("out"), "old"); }},
        {"a link to another's file",
         [](const TempDir& dir, const std::string& outside) {
             fs::create_symlink(outside, dir.file("out"));
         }},
        {"a dangling link",
         [](const TempDir& dir, const std::string&) {
             fs::create_symlink("/nonexistent/target", dir.file("out"));
         }},
        {"a FIFO", [](const TempDir& dir, const std::string&) { ::mkfifo(dir.file("out").c_str(), 0666); }},
        {"a link under the temporary name of old",
         [](const TempDir& dir, const std::string& outside) {
             fs::create_symlink(outside, dir.file("out.new"));
         }},
        {"a FIFO under the temporary name of old",
         [](const TempDir& dir, const std::string&) { ::mkfifo(dir.file("out.new").c_str(), 0666); }},
    };
    const mode_t oldMask = ::umask(077);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir, elsewhere;
        const std::string outside = elsewhere.file("bashrc");
        writeBytes(outside, "the teacher's own\n");
        c.plant(dir, outside);
        const std::set<std::string> planted = namesIn(dir.path());

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(runtime::writeWholeFile(dir.file("out"), "new bytes", 0644), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(testing_support::scaledMs(2000)));

        EXPECT_TRUE(S_ISREG(modeOf(dir.file("out"))));
        EXPECT_EQ(modeOf(dir.file("out")) & 07777, 0644u) << "whatever the umask";
        EXPECT_EQ(readBytes(dir.file("out")), "new bytes");
        EXPECT_EQ(readBytes(outside), "the teacher's own\n");
        std::set<std::string> expected = planted;
        expected.insert("out");
        EXPECT_EQ(namesIn(dir.path()), expected) << "nothing left beside";
    }
    ::umask(oldMask);
}

TEST(WholeFile, AFailureLeavesTheOldFileAndNothingElse)
{
    struct Case {
        const char* what;
        SystemCallFaults::WriteCall write;
        int error;
    };
    // The last replacement returns 0 and sets no errno, so the ENOSPC expected for it has to be
    // supplied by the code under test.
    const Case cases[] = {
        {"the disk full", SystemCallFaults::failWrite(ENOSPC), ENOSPC},
        {"an I/O error", SystemCallFaults::failWrite(EIO), EIO},
        // A write that makes no progress would otherwise be retried for ever.
        {"no progress", [](int, const void*, size_t) -> ssize_t { return 0; }, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeBytes(dir.file("out"), "old");
        {
            // The real calls are back at the end of this inner scope, before the folder is
            // examined.
            SystemCallFaults faults;
            faults.onWrite(c.write);
            EXPECT_EQ(runtime::writeWholeFile(dir.file("out"), "new bytes", 0644), c.error);
        }
        EXPECT_EQ(readBytes(dir.file("out")), "old");
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out"});
    }
}

// Committed as new, a file takes only a free name: whatever stands there by then (a file, a
// link, one made while the new file was written) stays, and the new file leaves nothing.
TEST(WholeFile, ANewFileTakesOnlyAFreeName)
{
    struct Case {
        const char* what;
        std::function<void(const TempDir& dir)> plant;
        int error;
    };
    const Case cases[] = {
        {"nothing", [](const TempDir&) {}, 0},
        {"a file", [](const TempDir& dir) { writeBytes(dir.file("out"), "old"); }, EEXIST},
        {"a dangling link", [](const TempDir& dir) { fs::create_symlink("/nonexistent", dir.file("out")); },
         EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        runtime::NewFile file(dir.file("out"), 0640);
        ASSERT_EQ(file.write("new"), 0);
        c.plant(dir);
        EXPECT_EQ(file.commitAsNew(), c.error);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out"});
        if (c.error == 0) {
            EXPECT_EQ(readBytes(dir.file("out")), "new");
            EXPECT_EQ(modeOf(dir.file("out")) & 07777, 0640u);
        } else if (fs::is_regular_file(fs::symlink_status(dir.file("out")))) {
            EXPECT_EQ(readBytes(dir.file("out")), "old");
        }
    }
}

TEST(WholeFile, AFolderOrAMissingFolderIsAnError)
{
    TempDir dir;
    fs::create_directory(dir.path() / "sub");
    // Any error will do for an existing folder at the target's name; the two calls below ask for a
    // particular one.
    EXPECT_NE(runtime::writeWholeFile(dir.file("sub"), "x", 0644), 0);
    EXPECT_EQ(runtime::writeWholeFile(dir.file("missing/out"), "x", 0644), ENOENT);
    // A path that ends in a slash names no file at all.
    EXPECT_EQ(runtime::writeWholeFile(dir.path().string() + "/", "x", 0644), EISDIR);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"sub"});
}

// A library that writes to a file name reaches the new file through its writable path.
TEST(WholeFile, ALibraryWritesByNameIntoTheNewFile)
{
    TempDir dir;
    writeBytes(dir.file("book.xlsx"), "old");
    {
        runtime::NewFile file(dir.file("book.xlsx"), 0644);
        ASSERT_EQ(file.error(), 0);
        std::FILE* out = std::fopen(file.writablePath().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("written by name", out);
        // The text may still sit in the stdio buffer after fputs. Closing hands it to the file, so
        // it has to come before the commit.
        ASSERT_EQ(std::fclose(out), 0);
        EXPECT_EQ(readBytes(dir.file("book.xlsx")), "old") << "nothing seen before the commit";
        EXPECT_EQ(file.commit(), 0);
    }
    EXPECT_EQ(readBytes(dir.file("book.xlsx")), "written by name");
    {
        // Goes out of scope without a commit, so the earlier contents must stay and no temporary
        // name may remain.
        runtime::NewFile dropped(dir.file("book.xlsx"), 0644);
        EXPECT_EQ(dropped.write("never committed"), 0);
    }
    EXPECT_EQ(readBytes(dir.file("book.xlsx")), "written by name");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"book.xlsx"});
}

// Through an open folder the file lands in that folder, whatever its path names by the
// commit: a folder moved away and replaced by a link keeps the file, the link's target gets
// nothing.
TEST(WholeFile, ANewFileInAnOpenFolderStaysInThatFolder)
{
    TempDir dir, elsewhere;
    fs::create_directory(dir.path() / "out");
    const int folder = ::open((dir.path() / "out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    {
        runtime::NewFile file(folder, "journal.csv", 0640);
        ASSERT_EQ(file.error(), 0);
        fs::rename(dir.path() / "out", dir.path() / "moved");
        fs::create_directory_symlink(elsewhere.path(), dir.path() / "out");
        EXPECT_EQ(file.write("rows"), 0);
        EXPECT_EQ(file.commit(), 0);
    }
    ::close(folder);
    EXPECT_EQ(readBytes(dir.file("moved/journal.csv")), "rows");
    EXPECT_EQ(modeOf(dir.file("moved/journal.csv")) & 07777, 0640u);
    EXPECT_TRUE(namesIn(elsewhere.path()).empty());

    // Only a name of the folder: a path, or a name that is no file's, is refused.
    const int again = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    const std::pair<const char*, int> names[] = {{"moved/x", EINVAL}, {"", EISDIR}, {"..", EISDIR}};
    for (const auto& [name, error] : names)
        EXPECT_EQ(runtime::NewFile(again, name, 0644).error(), error) << name;
    ::close(again);
}

// A mode as a file created with it under the umask would have it; the umask stays.
TEST(WholeFile, AModeLessTheUmask)
{
    const std::pair<mode_t, mode_t> cases[] = {{077, 0600}, {027, 0640}, {022, 0644}, {002, 0644}, {0, 0644}};
    const mode_t oldMask = ::umask(022);
    for (const auto& [mask, mode] : cases) {
        ::umask(mask);
        EXPECT_EQ(runtime::lessTheUmask(0644), mode) << std::oct << mask;
        EXPECT_EQ(::umask(mask), mask) << "the umask is left as it was";
    }
    ::umask(oldMask);
}

} // namespace
