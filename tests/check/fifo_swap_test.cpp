// A test's name swapped between a blank file and a FIFO nobody writes, as fast as another
// program can, while the checker checks it again and again: every check ends, reading the
// file it opened or refusing what is not a file, and never waits on the FIFO.
#include "check/Diagnostics.h"
#include "check/TestChecker.h"
#include "tests/support/Files.h"
#include "tests/support/SystemCallFaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

namespace {

using testing_support::readBytes;
using testing_support::SystemCallFaults;
using testing_support::TempDir;
using testing_support::writeBytes;

// A check that has not ended after this long without another ending has hung; the bound
// is only against waiting for ever, far above what any check takes.
constexpr auto kHung = std::chrono::seconds(60);
constexpr int kChecks = 300;

// Fails the whole test binary when no check has ended for kHung: a check waiting on a FIFO
// would wait for ever.
class Watchdog {
public:
    explicit Watchdog(const std::atomic<int>& progress)
        : m_thread([this, &progress] {
            int seen = -1;
            auto since = std::chrono::steady_clock::now();
            while (!m_done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (progress != seen) {
                    seen = progress;
                    since = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - since > kHung) {
                    std::fprintf(stderr, "check %d of %d has hung\n", seen + 1, kChecks);
                    std::_Exit(1);
                }
            }
        })
    {
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The test's name is swapped right after the checker has opened it: for a FIFO nobody
// writes, for a file of another program's; each check reads the blank file it opened and
// reports it as empty, and none waits.
TEST(FifoSwap, EveryCheckReadsTheFileItOpened)
{
    TempDir dir;
    const std::string path = dir.file("test.txt");
    const std::string fresh = dir.file("fresh");
    const std::string blank = "\r\n  \r\n";
    std::atomic<int> checked{0};
    const Watchdog watchdog(checked);
    const check::LabelFit labels;
    for (int i = 0; i < kChecks; ++i) {
        SCOPED_TRACE("check " + std::to_string(i));
        std::filesystem::remove(path); // the FIFO of the check before
        writeBytes(path, blank);
        const bool fifo = i % 2 == 0;
        SystemCallFaults faults;
        faults.onOpen([&, swapped = false](const char* name, int flags, mode_t mode) mutable {
            const int fd = runtime::realSystemCalls().open(name, flags, mode);
            if (!std::exchange(swapped, true) && name == path) {
                if (fifo)
                    EXPECT_EQ(::mkfifo(fresh.c_str(), 0600), 0);
                else
                    writeBytes(fresh, std::string("2\r\n\x01\r\n"));
                EXPECT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
            }
            return fd;
        });
        const check::TestReport report = check::checkTest(path, labels);
        ASSERT_FALSE(report.problems.empty());
        EXPECT_EQ(report.problems.front().id, check::Diagnostic::EmptyFile)
            << report.problems.front().message;
        ++checked;
    }
}

// The same name swapped for ever between a blank file and a FIFO by another thread, at
// whatever moments the two meet: each check ends with an error.
TEST(FifoSwap, EveryCheckEndsWhileTheNameIsSwappedMeanwhile)
{
    TempDir dir;
    const std::string path = dir.file("test.txt");
    const std::string fresh = dir.file("fresh");
    writeBytes(path, "\r\n  \r\n");
    std::atomic<bool> done{false};
    std::atomic<int> checked{0};
    std::thread swapper([&] {
        for (bool fifo = true; !done; fifo = !fifo) {
            std::filesystem::remove(fresh);
            if (fifo)
                ::mkfifo(fresh.c_str(), 0600);
            else
                writeBytes(fresh, "\r\n  \r\n");
            ::rename(fresh.c_str(), path.c_str());
        }
    });
    {
        const Watchdog watchdog(checked);
        const check::LabelFit labels;
        for (int i = 0; i < kChecks; ++i) {
            // A blank file and a FIFO are each refused with an error.
            EXPECT_TRUE(check::checkTest(path, labels).hasError()) << "check " << i;
            ++checked;
        }
    }
    done = true;
    swapper.join();
}

} // namespace
