/*
 * Checks 32-bit integers to and from text, the filling of %d places, and rounding of halves to the
 * even neighbour. The parser reports refusal through an empty optional, so its accepted and
 * refused texts are held in two separate tables.
 */
#include "runtime/Numbers.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(Numbers, IntToStrIsPlainDecimal)
{
    EXPECT_EQ(runtime::intToStr(0), "0");
    EXPECT_EQ(runtime::intToStr(-1), "-1");
    EXPECT_EQ(runtime::intToStr(2147483647), "2147483647");
    EXPECT_EQ(runtime::intToStr(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

// Hexadecimal may fill all 32 bits and is read as a two's complement pattern, so $FFFFFFFF is -1
// and -$FFFFFFFF negates that to 1. Leading zeros do not count against the width: $000000001 has
// nine digits and passes.
TEST(Numbers, StrToIntAcceptsDecimalAndHexadecimal)
{
    // clang-format off
    const std::pair<const char*, std::int32_t> accepted[] = {
        {"5", 5}, {"+7", 7}, {"-0", 0}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"$1F", 31}, {"0x1f", 31}, {"0X1F", 31}, {"x10", 16}, {"X10", 16}, {"-$1", -1},
        {"$80000000", std::numeric_limits<std::int32_t>::min()}, {"$FFFFFFFF", -1},
        {"-$FFFFFFFF", 1}, {"$000000001", 1}, {"0x7fffffff", 2147483647},
    };
    // clang-format on
    for (const auto& [text, value] : accepted) {
        const auto parsed = runtime::strToInt(text);
        // ASSERT rather than EXPECT, because the next line dereferences the optional and must not
        // run when it is empty.
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, value) << text;
    }
}

// Decimal stops at the signed range, so 2147483648 is refused although $80000000 is accepted.
// $100000000 needs 33 bits.
TEST(Numbers, StrToIntRefusesEverythingElse)
{
    // clang-format off
    const char* refused[] = {"", "-", "+", "$", "0x", "x", "2147483648", "-2147483649",
                             "99999999999999999999", "1.5", "1,5", "+-1", "--1", "5a", "$1G",
                             "$100000000", "0x123456789",
                             "\xEF\xBB\xBF" "5", // NOLINT(bugprone-suspicious-missing-comma): "5" after a BOM
                             " 5"};
    // clang-format on
    for (const char* text : refused)
        EXPECT_FALSE(runtime::strToInt(text).has_value()) << text;
}

TEST(Numbers, FormatNumbersFillsEachPlaceInOrder)
{
    EXPECT_EQ(runtime::formatNumbers("%d of %d", {3, -20}), "3 of -20");
    EXPECT_EQ(runtime::formatNumbers("no places", {1}), "no places");
    EXPECT_EQ(runtime::formatNumbers("%d, %d", {7}), "7, %d"); // a place with no number stays
    EXPECT_EQ(runtime::formatNumbers("100%", {}), "100%");
}

// Halves are exact in a double, so these are true ties: 2.5 goes down to 2 and 3.5 up to 4.
TEST(Numbers, RoundHalfEven)
{
    const std::pair<double, std::int64_t> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4},  {12.5, 12}, {13.5, 14}, {22.5, 22},
        {0.4, 0}, {0.6, 1}, {2.2, 2}, {-0.5, 0}, {-1.5, -2}, {-2.6, -3}, {0.0, 0},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(runtime::roundHalfEven(value), rounded) << value;
}

} // namespace
