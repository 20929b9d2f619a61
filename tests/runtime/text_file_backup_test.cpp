// Creating over a file that holds something: the earlier file kept as NAME.~N~ whatever
// happens between the steps, a program dying at any of them, another program doing the
// same at the same time, a file system that cannot rename without replacing.
#include "runtime/TextFile.h"
#include "tests/runtime/InOutErrorMatchers.h"
#include "tests/support/Files.h"
#include "tests/support/SystemCallFaults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace {

using testing_support::readBytes;
using testing_support::SystemCallFaults;
using testing_support::TempDir;
using testing_support::writeBytes;

// The exit code of a run ended at a system call.
constexpr int kDied = 7;

const std::string kEarlier = "2\r\nthe first attempt's answers\r\n";

class TextFileBackup : public testing::Test {
protected:
    void SetUp() override { writeBytes(m_path, kEarlier); }

    std::map<std::string, std::string> folder() const { return testing_support::folderEntries(m_dir.path()); }

    // Creates the file and writes one line into it.
    void createAndWrite(const std::string& line)
    {
        m_file.assign(m_path);
        m_file.rewrite();
        m_file.write(line);
        m_file.writeLineEnd();
        m_file.close();
    }

    TempDir m_dir;
    const std::string m_path = m_dir.file("Ivanov");
    runtime::TextFile m_file;
};

// Ends the process at the `dieAt`-th system call that opens, holds, moves or closes a file.
void dieAtCall(SystemCallFaults& faults, int dieAt)
{
    static int calls;
    calls = 0;
    auto countdown = [dieAt] {
        if (++calls == dieAt)
            std::_Exit(kDied);
    };
    faults.onOpen([countdown](const char* path, int flags, mode_t mode) {
        countdown();
        return runtime::realSystemCalls().open(path, flags, mode);
    });
    faults.onLock([countdown](int fd, int command, struct flock* lock) {
        countdown();
        return runtime::realSystemCalls().lock(fd, command, lock);
    });
    faults.onRename([countdown](const char* from, const char* to) {
        countdown();
        return runtime::realSystemCalls().renameNoReplace(from, to);
    });
    faults.onLink([countdown](const char* from, const char* to) {
        countdown();
        return runtime::realSystemCalls().link(from, to);
    });
    faults.onUnlink([countdown](const char* path) {
        countdown();
        return runtime::realSystemCalls().unlink(path);
    });
    faults.onClose([countdown](int fd) {
        countdown();
        return runtime::realSystemCalls().close(fd);
    });
}

// Dying at each step in turn: the earlier file is always there whole, under its own name
// or its backup's (both, between the link and the unlink), and the next run keeps it as
// NAME.~1~; a second backup holding the same bytes is all that such a death can leave.
TEST_F(TextFileBackup, DyingAtAnyStepLosesNothing)
{
    for (const bool linked : {false, true}) {
        bool finished = false;
        for (int dieAt = 1; !finished; ++dieAt) {
            SCOPED_TRACE(testing::Message()
                         << (linked ? "linked" : "renamed") << ", dying at call " << dieAt);
            ASSERT_LT(dieAt, 20) << "the steps never end";
            writeBytes(m_path, kEarlier);
            const pid_t child = ::fork();
            if (child == 0) {
                SystemCallFaults faults;
                dieAtCall(faults, dieAt);
                if (linked) // a file system that cannot rename without replacing
                    faults.onRename([](const char*, const char*) { return errno = EINVAL, -1; });
                m_file.assign(m_path);
                m_file.rewrite();
                std::_Exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            finished = WEXITSTATUS(status) == 0;
            EXPECT_TRUE(finished || WEXITSTATUS(status) == kDied);

            const auto left = folder();
            EXPECT_TRUE(left.contains("Ivanov") || left.contains("Ivanov.~1~"));
            for (const auto& [name, bytes] : left) {
                EXPECT_TRUE(name == "Ivanov" || name == "Ivanov.~1~") << name;
                EXPECT_TRUE(bytes == kEarlier || (name == "Ivanov" && bytes.empty())) << name;
            }
            if (finished) {
                EXPECT_EQ(left,
                          (std::map<std::string, std::string>{{"Ivanov", ""}, {"Ivanov.~1~", kEarlier}}));
            }

            createAndWrite("the second attempt");
            const auto after = folder();
            EXPECT_EQ(after.at("Ivanov"), "the second attempt\r\n");
            EXPECT_EQ(after.at("Ivanov.~1~"), kEarlier);
            for (const auto& [name, bytes] : after)
                EXPECT_TRUE(name == "Ivanov" || bytes == kEarlier) << name;
            for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
                std::filesystem::remove(entry.path());
        }
    }
}

// Another program at work on the same name between two steps: no file is replaced, what
// the other program made is left to it, and the earlier file is kept whole.
TEST_F(TextFileBackup, AnotherProgramBetweenTheSteps)
{
    using Folder = std::map<std::string, std::string>;
    const std::string other = "the other program's\r\n";
    int held = -1; // the other program's descriptor, when it holds one
    struct Row {
        const char* what;
        std::function<void(SystemCallFaults&)> meanwhile;
        int error; // 0: created
        Folder expected;
    };
    const auto once = [](auto step) {
        return [step, done = false]() mutable {
            if (!std::exchange(done, true))
                step();
        };
    };
    // clang-format off
    const Row rows[] = {
        {"makes a backup of the number about to be taken",
         [&](SystemCallFaults& faults) {
             faults.onRename([&, first = once([&] { writeBytes(m_path + ".~1~", other); })](
                                 const char* from, const char* to) mutable {
                 first();
                 return runtime::realSystemCalls().renameNoReplace(from, to);
             });
         },
         0, {{"Ivanov", ""}, {"Ivanov.~1~", other}, {"Ivanov.~2~", kEarlier}}},
        {"moves the file aside and makes its own before it is locked",
         [&](SystemCallFaults& faults) {
             faults.onLock([&, first = once([&] {
                                std::filesystem::rename(m_path, m_path + ".~1~");
                                writeBytes(m_path, other);
                            })](int fd, int command, struct flock* lock) mutable {
                 first();
                 return runtime::realSystemCalls().lock(fd, command, lock);
             });
         },
         runtime::kSharingViolation, {{"Ivanov", other}, {"Ivanov.~1~", kEarlier}}},
        {"makes the name anew once the file is moved aside",
         [&](SystemCallFaults& faults) {
             faults.onRename([&](const char* from, const char* to) {
                 const int result = runtime::realSystemCalls().renameNoReplace(from, to);
                 writeBytes(m_path, other);
                 return result;
             });
         },
         runtime::kSharingViolation, {{"Ivanov", other}, {"Ivanov.~1~", kEarlier}}},
        {"plants a link under the name once the file is moved aside",
         [&](SystemCallFaults& faults) {
             writeBytes(m_dir.file("target"), other);
             faults.onRename([&](const char* from, const char* to) {
                 const int result = runtime::realSystemCalls().renameNoReplace(from, to);
                 std::filesystem::create_symlink("target", m_path);
                 return result;
             });
         },
         runtime::kSharingViolation, {{"Ivanov", "-> target"}, {"Ivanov.~1~", kEarlier}, {"target", other}}},
        {"locks the new file first",
         [&](SystemCallFaults& faults) {
             faults.onOpen([&](const char* path, int flags, mode_t mode) {
                 const int fd = runtime::realSystemCalls().open(path, flags, mode);
                 if ((flags & O_EXCL) && fd >= 0) {
                     held = ::open(path, O_WRONLY | O_CLOEXEC);
                     struct flock lock{};
                     lock.l_type = F_WRLCK;
                     EXPECT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
                 }
                 return fd;
             });
         },
         runtime::kSharingViolation, {{"Ivanov", ""}, {"Ivanov.~1~", kEarlier}}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            std::filesystem::remove(entry.path());
        writeBytes(m_path, kEarlier);
        {
            SystemCallFaults faults;
            row.meanwhile(faults);
            m_file.assign(m_path);
            if (row.error == 0) {
                m_file.rewrite();
                m_file.close();
            } else {
                EXPECT_INOUT_ERROR(m_file.rewrite(), row.error);
                EXPECT_FALSE(m_file.isOpen());
            }
        }
        EXPECT_EQ(folder(), row.expected);
        if (held >= 0)
            ::close(std::exchange(held, -1));
    }
}

TEST_F(TextFileBackup, ANameWithoutRoomForTheBackupNumberIsRefusedAsItWas)
{
    for (const std::size_t length : {251u, 252u, 255u}) {
        SCOPED_TRACE(length);
        const std::string path = m_dir.file(std::string(length, 'n'));
        writeBytes(path, kEarlier);
        m_file.assign(path);
        if (length + 4 <= 255) { // NAME.~1~ fits in a file name
            m_file.rewrite();
            m_file.close();
            EXPECT_EQ(readBytes(path + ".~1~"), kEarlier);
            EXPECT_EQ(readBytes(path), "");
        } else {
            EXPECT_INOUT_ERROR(m_file.rewrite(), runtime::kInvalidFilename);
            EXPECT_EQ(readBytes(path), kEarlier);
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 5);
}

} // namespace
