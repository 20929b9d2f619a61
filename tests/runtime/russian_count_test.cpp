// A number with the form of the word that goes with it.
#include "runtime/RussianCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace {

struct CountedCase {
    std::int64_t n;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountedCase.
void PrintTo(const CountedCase& c, std::ostream* out)
{
    *out << c.n;
}

class Counted : public testing::TestWithParam<CountedCase> {};

// The last two digits are decided first: 11 to 14 take the third form, so 111 does too. Otherwise
// a last digit of 1 takes the first form, 2 to 4 the second, and the rest the third. The sign
// plays no part, and INT64_MIN must work although its magnitude does not fit in 64 signed bits.
TEST_P(Counted, TakesTheRussianForm)
{
    EXPECT_EQ(runtime::counted(GetParam().n, "вопрос", "вопроса", "вопросов"), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Numbers, Counted, testing::Values(
    CountedCase{0, "0 вопросов"}, CountedCase{1, "1 вопрос"}, CountedCase{3, "3 вопроса"},
    CountedCase{5, "5 вопросов"}, CountedCase{11, "11 вопросов"}, CountedCase{14, "14 вопросов"},
    CountedCase{21, "21 вопрос"}, CountedCase{22, "22 вопроса"}, CountedCase{111, "111 вопросов"},
    CountedCase{101, "101 вопрос"}, CountedCase{12, "12 вопросов"}, CountedCase{112, "112 вопросов"},
    CountedCase{1000, "1000 вопросов"}, CountedCase{1002, "1002 вопроса"}, CountedCase{-1, "-1 вопрос"},
    CountedCase{-12, "-12 вопросов"}, CountedCase{-2147483648LL, "-2147483648 вопросов"},
    CountedCase{2147483647, "2147483647 вопросов"}, CountedCase{INT64_MIN, "-9223372036854775808 вопросов"}));
// clang-format on

} // namespace
