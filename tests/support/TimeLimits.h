// The limits of a test that times something. A hang or a runaway read is told by the CPU time
// it burns, which a busy machine does not stretch; where only the wall clock can tell (a wait
// for an event of the program's own loop), the limit is scaled for the sanitizer build and for
// a machine of few cores, never a number chosen on a quiet machine alone.
#pragma once

#include <algorithm>
#include <ctime>
#include <sched.h>
#include <string>

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerFactor = 4;
#else
inline constexpr int kSanitizerFactor = 1;
#endif

// How much longer a wait takes on this machine's cores (those the test may run on) than on 8.
inline int coresFactor()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int count = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
    return std::max(1, (8 + count - 1) / std::max(1, count));
}

// A wall-clock limit in milliseconds, scaled for the sanitizer build and the cores.
inline int scaledMs(int milliseconds)
{
    return milliseconds * kSanitizerFactor * coresFactor();
}

// Qt Test's own wait for a window or a condition (5 s), scaled.
inline int qtWaitMs()
{
    return scaledMs(5000);
}

// The CPU time this process has used, in seconds.
inline double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A limit on the CPU time of a stretch of work, in seconds, scaled for the sanitizer build.
inline double cpuSecondsLimit(double seconds)
{
    return seconds * kSanitizerFactor;
}

// "ulimit -t N && ", to start a shell command line: what follows is killed beyond `seconds` of
// CPU time (times the sanitizer factor).
inline std::string cpuLimitPrefix(int seconds)
{
    return "ulimit -t " + std::to_string(seconds * kSanitizerFactor) + " && ";
}

} // namespace testing_support
