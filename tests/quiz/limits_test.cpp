#include "quiz/Limits.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace {

using testing_support::cp1251;

TEST(Limits, CountsInsideAreAccepted)
{
    const std::pair<int, int> accepted[] = {{100, 99}, {1, 0}, {100, 0}, {5, 4}};
    for (const auto& [total, asked] : accepted)
        EXPECT_EQ(quiz::refusalOf(total, asked), std::nullopt) << total << " " << asked;
}

TEST(Limits, EachLimitHasItsWholeText)
{
    struct Case {
        int total;
        int asked;
        std::string text;
    };
    const Case cases[] = {
        {101, 3, cp1251("Тест не загружен: в нём указано 101 вопросов, а допускается не больше 100")},
        {2147483647, -5, cp1251("Тест не загружен: в нём указано 2147483647 вопросов, а допускается не больше 100")},
        {5, -1, cp1251("Тест не загружен: число задаваемых вопросов -1 меньше нуля")},
        {0, -2147483647 - 1, cp1251("Тест не загружен: число задаваемых вопросов -2147483648 меньше нуля")},
        {3, 3, cp1251("Тест не загружен: задать нужно 3 вопросов из 3, а вопросов в тесте должно быть хотя бы на один больше")},
        {0, 0, cp1251("Тест не загружен: задать нужно 0 вопросов из 0, а вопросов в тесте должно быть хотя бы на один больше")},
        {-4, 2, cp1251("Тест не загружен: задать нужно 2 вопросов из -4, а вопросов в тесте должно быть хотя бы на один больше")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quiz::refusalOf(c.total, c.asked), c.text) << c.total << " " << c.asked;
}

} // namespace
