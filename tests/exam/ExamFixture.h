// The tests' exam store at the place the tests' helper is built to use, and the helper run by
// hand over a socket pair.
#pragma once

#include "exam/ExamPaths.h"
#include "exam/protocol/Channel.h"
#include "exam/protocol/Codec.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// The tests' group, made when missing (groupadd -f); its gid.
inline gid_t testGroupId()
{
    const std::string& group = exam::compiledExamPaths().group;
    // Tests started side by side may each find the group missing: groupadd then finds
    // /etc/group locked by another's, and is tried again once that one is done.
    for (int attempt = 0; attempt < 20 && !::getgrnam(group.c_str()); ++attempt) {
        if (std::system(("groupadd -f " + group + " 2>/dev/null").c_str()) != 0)
            ::usleep(100 * 1000);
    }
    const struct group* entry = ::getgrnam(group.c_str());
    EXPECT_NE(entry, nullptr) << group;
    return entry ? entry->gr_gid : 0;
}

// Makes `path` a folder owned root:`gid` with `mode`, whether it was there or not: the tests
// running side by side share the store.
inline void ensureFolder(const std::string& path, gid_t gid, mode_t mode)
{
    if (::mkdir(path.c_str(), 0700) != 0) {
        ASSERT_EQ(errno, EEXIST) << path;
    }
    ASSERT_EQ(::chown(path.c_str(), 0, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The store of the tests' helper with one class and one test of this test's own (names made
// from the process id, so tests may run side by side), removed at the end. Root only: the
// constructor leaves `ready` false otherwise.
class TestStore {
public:
    explicit TestStore(const std::string& classUtf8 = "class")
        : className(classUtf8 + "-" + std::to_string(::getpid()))
        , testName("test-" + std::to_string(::getpid()))
    {
        if (!runningAsRoot())
            return;
        const exam::ExamPaths& paths = exam::compiledExamPaths();
        gid = testGroupId();
        const std::string top = std::filesystem::path(paths.defaultStore).parent_path();
        ensureFolder(top, 0, 0755);
        ensureFolder(paths.defaultStore, 0, 0755);
        for (const char* sub : {"/tests", "/results", "/running"})
            ensureFolder(paths.defaultStore + sub, gid, 02770);
        ensureFolder(classDir(), gid, 02770);
        ready = !testing::Test::HasFatalFailure();
    }
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;
    ~TestStore()
    {
        std::error_code ignored;
        if (ready) {
            std::filesystem::remove_all(classDir(), ignored);
            std::filesystem::remove(testPath(), ignored);
            std::filesystem::remove(root() + "/running/" + className + "." + std::to_string(::getuid()),
                                    ignored);
        }
    }

    static std::string root() { return exam::compiledExamPaths().defaultStore; }
    std::string classDir() const { return root() + "/results/" + className; }
    std::string testPath() const { return root() + "/tests/" + testName; }
    std::string resultsPath(const std::string& utf8Name) const { return classDir() + "/" + utf8Name; }

    void writeTest(const std::string& bytes) const
    {
        writeBytes(testPath(), bytes);
        ::chown(testPath().c_str(), 0, gid);
        ::chmod(testPath().c_str(), 0640);
    }

    const std::string className; // UTF-8, as on disk
    const std::string testName;
    gid_t gid = 0;
    bool ready = false;
};

// The tests' helper started by hand: its fd 0 and 1 one end of a socket pair, its stderr
// this process's, `environment` its whole environment.
class HelperProcess {
public:
    explicit HelperProcess(const std::vector<std::string>& environment = {},
                           const std::string& program = ZNANIMETR_EXAM_HELPER_FOR_TESTS)
    {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        m_socket = pair[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        m_reader.emplace(m_socket);
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    ~HelperProcess() { exitStatus(); }

    // Sends raw bytes; false when the helper is gone.
    bool send(const std::string& bytes) { return exam::protocol::writeAll(m_socket, bytes); }
    bool send(const exam::protocol::Request& request)
    {
        return send(*exam::protocol::encodeRequest(request));
    }

    exam::protocol::Received<exam::protocol::Reply> reply() { return m_reader->readReply(); }

    // Sends `request` and expects a reply of kind `Reply`.
    template <class Reply>
    Reply ask(const exam::protocol::Request& request)
    {
        send(request);
        auto received = reply();
        EXPECT_EQ(received.receipt, exam::protocol::Receipt::Message);
        const auto* reply = std::get_if<Reply>(&received.message);
        EXPECT_NE(reply, nullptr) << "reply kind " << received.message.index();
        return reply ? *reply : Reply{};
    }

    // Closes this end (once), waits for the helper and returns its exit status; -1 when it
    // was killed by a signal.
    int exitStatus()
    {
        if (m_socket >= 0) {
            ::shutdown(m_socket, SHUT_WR);
            // What the helper still says is read to its end, so it never blocks writing.
            while (m_reader->readReply().receipt == exam::protocol::Receipt::Message) {
            }
            ::close(m_socket);
            m_socket = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_pid = -1;
        }
        return m_status;
    }

private:
    int m_socket = -1;
    pid_t m_pid = -1;
    int m_status = -1;
    std::optional<exam::protocol::MessageReader> m_reader;
};

} // namespace testing_support
