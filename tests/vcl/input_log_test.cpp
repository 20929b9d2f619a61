// The input log is made as a new file of its user's alone: a name already there, a link to
// another file or to none, is refused and whatever it names left as it was.
#include "tests/support/Files.h"
#include "vcl/InputLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// Starts the log in a child process (it is started once a process); whether it is written.
bool logStartsAt(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("ZNANIMETR_INPUT_LOG", path.c_str(), 1);
        vcl::startInputLog();
        std::_Exit(vcl::inputLogging() ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InputLog, MadeNewOrNotAtAll)
{
    const std::string kept = "the teacher's notes\n";
    struct Row {
        const char* what;
        std::function<void(const TempDir&)> plant; // what stands at "log" beforehand
        bool written;
    };
    const Row rows[] = {
        {"a free name", [](const TempDir&) {}, true},
        {"a file already there", [&](const TempDir& dir) { writeBytes(dir.file("log"), kept); }, false},
        {"a link to another file",
         [&](const TempDir& dir) {
             writeBytes(dir.file("notes"), kept);
             std::filesystem::create_symlink("notes", dir.file("log"));
         },
         false},
        {"a link to no file yet",
         [](const TempDir& dir) {
             std::filesystem::create_symlink("made through the link", dir.file("log"));
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        row.plant(dir);
        const auto before = testing_support::folderEntries(dir.path());
        ::umask(0);
        EXPECT_EQ(logStartsAt(dir.file("log")), row.written);
        ::umask(022);
        if (!row.written) {
            EXPECT_EQ(testing_support::folderEntries(dir.path()), before);
            continue;
        }
        struct stat status {};
        ASSERT_EQ(::lstat(dir.file("log").c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0600u) << "only its user reads it, whatever the umask";
        EXPECT_NE(readBytes(dir.file("log")).find("log started"), std::string::npos);
    }
}

} // namespace
