/*
 * Checks the limits on a test's two counts without a form or a file. The total and the number
 * asked go into refusalFor, which gives back nothing or one Refusal. That refusal, with the same
 * two numbers, goes into refusalText for the message.
 */
#include "quiz/core/Limits.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace {

using quiz::Refusal;
using testing_support::cp1251;

TEST(Limits, CountsInsideAreAccepted)
{
    // Pairs on the edge of what is accepted: at 100 and 99 both the largest total and the gap of
    // one are reached.
    const std::pair<int, int> accepted[] = {{100, 99}, {1, 0}, {100, 0}, {5, 4}};
    for (const auto& [total, asked] : accepted)
        EXPECT_EQ(quiz::refusalFor(total, asked), std::nullopt) << total << " " << asked;
}

TEST(Limits, EachLimitHasItsWholeText)
{
    struct Case {
        int total;
        int asked;
        Refusal refusal;
        std::string text;
    };
    // 2147483647 with -5 breaks two limits, and the total is the one reported. The lowest int is
    // written as a subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {101, 3, Refusal::TooManyQuestions,
         cp1251("Тест не загружен: в нём указано 101 вопросов, а допускается не больше 100")},
        {2147483647, -5, Refusal::TooManyQuestions,
         cp1251("Тест не загружен: в нём указано 2147483647 вопросов, а допускается не больше 100")},
        {5, -1, Refusal::NegativeAsked, cp1251("Тест не загружен: число задаваемых вопросов -1 меньше нуля")},
        {0, -2147483647 - 1, Refusal::NegativeAsked,
         cp1251("Тест не загружен: число задаваемых вопросов -2147483648 меньше нуля")},
        {3, 3, Refusal::TooFewQuestions,
         cp1251("Тест не загружен: задать нужно 3 вопросов из 3, а вопросов в тесте должно быть хотя бы на "
                "один больше")},
        {0, 0, Refusal::TooFewQuestions,
         cp1251("Тест не загружен: задать нужно 0 вопросов из 0, а вопросов в тесте должно быть хотя бы на "
                "один больше")},
        {-4, 2, Refusal::TooFewQuestions,
         cp1251("Тест не загружен: задать нужно 2 вопросов из -4, а вопросов в тесте должно быть хотя бы на "
                "один больше")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quiz::refusalFor(c.total, c.asked), c.refusal) << c.total << " " << c.asked;
        EXPECT_EQ(quiz::refusalText(c.refusal, c.total, c.asked), c.text) << c.total << " " << c.asked;
    }
}

} // namespace
