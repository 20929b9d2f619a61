// A folder opened by its path one name at a time: no link from the first folder of one's own.
#include "runtime/FolderPath.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::writeBytes;

bool sameFile(int fd, const fs::path& path)
{
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

// The test's own folder is this user's: no link in it or below it is followed, whatever it
// points at.
TEST(FolderPath, NoLinkIsFollowedFromTheFirstFolderOfOnesOwn)
{
    const TempDir dir;
    fs::create_directories(dir.path() / "a" / "b");
    fs::create_directory_symlink(dir.path() / "a", dir.path() / "to a");
    fs::create_directory_symlink("b", dir.path() / "a" / "to b");
    writeBytes(dir.file("file"), "x");
    struct Case {
        fs::path path;
        int error;
        fs::path failedAt;
    };
    const Case cases[] = {
        {dir.path() / "a" / "b", 0, dir.path() / "a" / "b"},
        {dir.path() / "to a" / "b", ELOOP, dir.path() / "to a"},
        {dir.path() / "a" / "to b", ELOOP, dir.path() / "a" / "to b"},
        {dir.path() / "file", ENOTDIR, dir.path() / "file"},
        {dir.path() / "missing" / "b", ENOENT, dir.path() / "missing"},
        {"relative/path", EINVAL, ""},
    };
    for (const Case& c : cases) {
        const runtime::OpenedFolder opened = runtime::openFolderWithoutLinks(c.path);
        EXPECT_EQ(opened.error, c.error) << c.path;
        if (c.error != 0) {
            EXPECT_EQ(opened.failedAt, c.failedAt) << c.path;
            EXPECT_LT(opened.folder.get(), 0) << c.path;
        } else {
            EXPECT_TRUE(sameFile(opened.folder.get(), c.path)) << c.path;
        }
    }
}

// The system's folders above one's own are taken as they are: /proc/self is a link in
// root's /proc, followed for anyone but root, for whom "/" itself is of its own.
TEST(FolderPath, LinksAboveTheFirstFolderOfOnesOwnAreFollowed)
{
    const runtime::OpenedFolder opened = runtime::openFolderWithoutLinks("/proc/self/fd");
    if (::geteuid() == 0) {
        EXPECT_EQ(opened.error, ELOOP);
        EXPECT_EQ(opened.failedAt, "/proc/self");
    } else {
        EXPECT_EQ(opened.error, 0);
        EXPECT_TRUE(sameFile(opened.folder.get(), "/proc/self/fd"));
    }
}

} // namespace
