/*
 * Checks the generator against worked values, its spread, and its seeding. The seed is shared
 * state reached through randSeed(), so each test sets it before drawing.
 */
#include "runtime/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, SequenceFollowsTheFormula)
{
    // seed' = seed * 134775813 + 1 (mod 2^32), then (range * seed') >> 32, worked out by hand.
    runtime::randSeed() = 12345;
    // The first step turns 12345 into 1655067934, and 100 times that, shifted right by 32, is 38.
    EXPECT_EQ(runtime::random(100), 38);
    EXPECT_EQ(runtime::random(100), 28);
    EXPECT_EQ(runtime::random(4), 0);
    EXPECT_EQ(runtime::random(4), 2);
    EXPECT_EQ(runtime::random(1), 0);
    // A range of 0 or 1 can only give 0 but still advances the seed, which the final seed check
    // depends on.
    EXPECT_EQ(runtime::random(0), 0);
    EXPECT_EQ(runtime::random(2147483647), 944824231);
    EXPECT_EQ(runtime::randSeed(), 1889648464u);
}

TEST(Random, StaysInRangeAndCoversIt)
{
    runtime::randSeed() = 1;
    int seen[7] = {};
    for (int i = 0; i < 7000; ++i) {
        const int value = runtime::random(7);
        // These must stop the test, since value indexes seen next.
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
        ++seen[value];
    }
    for (int count : seen)
        EXPECT_GT(count, 800);
}

TEST(Random, RandomizeSetsTheSeedFromTheClock)
{
    runtime::randSeed() = 0;
    runtime::randomize();
    const auto first = runtime::randSeed();
    runtime::randomize();
    EXPECT_NE(runtime::randSeed(), first);
}

} // namespace
