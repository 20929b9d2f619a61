// The teacher's windows as programs: they end at once on SIGTERM and SIGINT.
#include "tests/support/Files.h"
#include "tests/support/TimeLimits.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// Only against waiting for ever: far above what a window takes to set up (scaled, as under
// an emulator).
const auto kHung = std::chrono::milliseconds(testing_support::scaledMs(60000));

// The check window, killed by the signal's default action whatever it is doing, once it has
// set up (its input log begun).
TEST(TeacherWindow, EndsAtOnceOnSigtermAndSigint)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        writeBytes(dir.file("test.txt"), "2\r\n1\r\nQ\r\nA\r\nB\r\nC\r\nD\r\nQ2\r\nA\r\nB\r\nC\r\nD\r\n");
        const std::string log = dir.file("input.log");
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("ZNANIMETR_INPUT_LOG", log.c_str(), 1);
            const std::string test = dir.file("test.txt");
            ::execl(ZNANIMETR_PROGRAM, ZNANIMETR_PROGRAM, "--check-window", test.c_str(), nullptr);
            std::_Exit(127);
        }
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!std::filesystem::exists(log) || readBytes(log).find("log started") == std::string::npos) {
            ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "ended before its window was up";
            ASSERT_LT(std::chrono::steady_clock::now() - start, kHung) << "never set up";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(::kill(child, signal), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    }
}

} // namespace
