// The CPU time a program a test runs may use. A hang or a runaway read is told by the CPU time
// it burns, which a busy machine does not stretch, never by a wall-clock timer; the sanitizer
// build takes several times more of it.
#pragma once

#include <string>

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerCpuFactor = 4;
#else
inline constexpr int kSanitizerCpuFactor = 1;
#endif

// "ulimit -t N && ", to start a shell command line: what follows is killed beyond `seconds` of
// CPU time (times the sanitizer factor).
inline std::string cpuLimitPrefix(int seconds)
{
    return "ulimit -t " + std::to_string(seconds * kSanitizerCpuFactor) + " && ";
}

} // namespace testing_support
