#include "quiz/core/OneBasedArray.h"

#include <gtest/gtest.h>

namespace {

// Built with NDEBUG as every normal build is: the check does not rest on assert.
TEST(OneBasedArray, IndexesFromOneAndRefusesEveryIndexOutside)
{
    quiz::OneBasedArray<int, 4> table;
    for (int i = 1; i <= 4; ++i)
        table[i] = i * 10;
    EXPECT_EQ(table[1], 10);
    EXPECT_EQ(table[4], 40);
    const auto& constant = table;
    EXPECT_EQ(constant[2], 20);
    for (int outside : {0, 5, -1, 1 << 30}) {
        EXPECT_THROW(table[outside], std::out_of_range) << outside;
        try {
            [[maybe_unused]] const int& ignored = constant[outside];
            ADD_FAILURE() << outside << " was accepted";
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(std::string(error.what()).rfind(quiz::kRangeCheckError, 0), 0u) << error.what();
        }
    }
}

} // namespace
