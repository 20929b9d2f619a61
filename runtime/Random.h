// The runtime's random generator: a 32-bit linear congruential seed, advanced before each draw.
#pragma once

#include <cstdint>

namespace runtime {

// The generator's seed; tests set it to replay a draw.
std::uint32_t& randSeed();

// Seeds the generator from the clock: the low 32 bits of CLOCK_MONOTONIC in nanoseconds.
void randomize();

// Replaces the clock that randomize() reads, so that a test can replay a draw; nullptr
// goes back to CLOCK_MONOTONIC.
using SeedClock = std::uint32_t (*)();
void setSeedClock(SeedClock clock);

// Advances the seed to seed * 134775813 + 1 (mod 2^32) and returns the high 32 bits of
// range * seed: an integer in 0 .. range-1, and 0 when range is 0.
std::int32_t random(std::int32_t range);

} // namespace runtime
