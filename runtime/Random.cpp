/*
 * Keeps one seed for the whole process, which random() advances and randomize() overwrites from a
 * replaceable clock. The seed starts at 0, so without randomize() each run draws the same
 * sequence.
 */
#include "runtime/Random.h"

#include <ctime>

namespace runtime {

std::uint32_t& randSeed()
{
    static std::uint32_t seed = 0;
    return seed;
}

namespace {

std::uint32_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u
                             + static_cast<std::uint64_t>(now.tv_nsec);
    return static_cast<std::uint32_t>(nanoseconds);
}

SeedClock g_seedClock = monotonicNanoseconds;

} // namespace

void setSeedClock(SeedClock clock)
{
    g_seedClock = clock ? clock : monotonicNanoseconds;
}

void randomize()
{
    randSeed() = g_seedClock();
}

std::int32_t random(std::int32_t range)
{
    std::uint32_t& seed = randSeed();
    seed = seed * 134775813u + 1u;
    // Widened before multiplying to keep the high half: range 10 and seed 0x80000000 give
    // 0x500000000, so 5.
    const std::uint64_t product = std::uint64_t(static_cast<std::uint32_t>(range)) * seed;
    return static_cast<std::int32_t>(product >> 32);
}

} // namespace runtime
