// The limits of a test that times something. A hang or a runaway read is told by the CPU time
// it burns, which a busy machine does not stretch; where only the wall clock can tell (a wait
// for an event of the program's own loop), the limit is scaled for the sanitizer build, the
// emulator and a machine of few cores, never a number chosen on a quiet machine alone. The
// factors are the build's (tests/CMakeLists.txt), in every test's environment.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace testing_support {

// The factor the environment variable `name` holds; 1 where it is unset or below 1.
inline int factorFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    const int factor = value != nullptr ? std::atoi(value) : 1;
    return factor > 1 ? factor : 1;
}

// How many times longer than on 8 native cores a wait takes here (the sanitizer build, an
// emulator, fewer cores).
inline int waitFactor()
{
    return factorFromEnvironment("ZNANIMETR_TEST_WAIT_SCALE");
}

// How many times more CPU time than natively a stretch of work takes here (the sanitizer
// build, an emulator).
inline int cpuFactor()
{
    return factorFromEnvironment("ZNANIMETR_TEST_CPU_SCALE");
}

// A wall-clock limit in milliseconds, scaled by waitFactor().
inline int scaledMs(int milliseconds)
{
    return milliseconds * waitFactor();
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

// A limit on the CPU time of a stretch of work, in seconds, scaled by cpuFactor().
inline double cpuSecondsLimit(double seconds)
{
    return seconds * cpuFactor();
}

// "ulimit -t N && ", to start a shell command line: what follows is killed beyond `seconds` of
// CPU time (times cpuFactor()).
inline std::string cpuLimitPrefix(int seconds)
{
    return "ulimit -t " + std::to_string(seconds * cpuFactor()) + " && ";
}

} // namespace testing_support
