// The report's last line: how many questions, how many asked, which grades can be had.
#include "check/Texts.h"

#include <gtest/gtest.h>

namespace {

// Holds the report's closing line to exact wording for chosen counts, and the number forms it is
// built with. Each row of the first suite gives the total, the asked count and the line that count
// stands on, and the whole Russian sentence has to match to the letter. The second suite tries the
// three word forms alone, so a fault in the endings shows apart from the sentence around them.
struct OutlineCase {
    std::int32_t total;
    std::int32_t asked;
    std::size_t askedLine;
    const char* text;
};

// Names a failing case by its two counts; without it GoogleTest would print the struct as raw
// bytes.
void PrintTo(const OutlineCase& c, std::ostream* out)
{
    *out << c.total << " " << c.asked;
}

class Outline : public testing::TestWithParam<OutlineCase> {};

TEST_P(Outline, NamesTheCountsAndTheReachableGrades)
{
    EXPECT_EQ(check::texts::outline({GetParam().total, GetParam().asked, GetParam().askedLine}), GetParam().text);
}

// The rows follow the branches of the sentence. Under 7 asked it names the grades out of reach and
// advises asking more: 6 of 10 lacks only grade 4, and since 10 questions are enough, the advice
// to add some is left out. From 7 asked on, both parts drop away. The row with askedLine 4 shows
// that the line number is passed through.
INSTANTIATE_TEST_SUITE_P(Counts, Outline, testing::Values(
    OutlineCase{1, 0, 2, "1 вопрос, не задаётся ни одного; оценки по числу правильных ответов: 1 — за 0; когда не задаётся ни одного вопроса, оценка всегда 1; чтобы можно было получить любую оценку, задавайте не меньше 7 вопросов (число в строке 2), а для этого в тесте должно быть хотя бы 8 вопросов: добавьте вопросы"},
    OutlineCase{2, 1, 2, "2 вопроса, задаётся 1; оценки по числу правильных ответов: 3 — за 1, 1 — за 0; при 1 заданном вопросе оценки 5, 4 и 2 получить нельзя: их не даёт ни одно число правильных ответов; чтобы можно было получить любую оценку, задавайте не меньше 7 вопросов (число в строке 2), а для этого в тесте должно быть хотя бы 8 вопросов: добавьте вопросы"},
    OutlineCase{6, 5, 2, "6 вопросов, задаются 5; оценки по числу правильных ответов: 5 — за 4–5, 3 — за 2–3, 1 — за 0–1; при 5 заданных вопросах оценки 4 и 2 получить нельзя: их не даёт ни одно число правильных ответов; чтобы можно было получить любую оценку, задавайте не меньше 7 вопросов (число в строке 2), а для этого в тесте должно быть хотя бы 8 вопросов: добавьте вопросы"},
    OutlineCase{10, 6, 4, "10 вопросов, задаются 6; оценки по числу правильных ответов: 5 — за 5–6, 3 — за 3–4, 2 — за 2, 1 — за 0–1; при 6 заданных вопросах оценку 4 получить нельзя: её не даёт ни одно число правильных ответов; чтобы можно было получить любую оценку, задавайте не меньше 7 вопросов (число в строке 4)"},
    OutlineCase{8, 7, 2, "8 вопросов, задаются 7; оценки по числу правильных ответов: 5 — за 6–7, 4 — за 5, 3 — за 4, 2 — за 2–3, 1 — за 0–1"},
    OutlineCase{22, 21, 2, "22 вопроса, задаётся 21; оценки по числу правильных ответов: 5 — за 19–21, 4 — за 14–18, 3 — за 10–13, 2 — за 5–9, 1 — за 0–4"},
    OutlineCase{100, 99, 2, "100 вопросов, задаются 99; оценки по числу правильных ответов: 5 — за 89–99, 4 — за 60–88, 3 — за 50–59, 2 — за 21–49, 1 — за 0–20"}));

struct CountedCase {
    std::int64_t n;
    const char* text;
};

void PrintTo(const CountedCase& c, std::ostream* out)
{
    *out << c.n;
}

class Counted : public testing::TestWithParam<CountedCase> {};

TEST_P(Counted, TakesTheRussianForm)
{
    EXPECT_EQ(check::texts::counted(GetParam().n, "вопрос", "вопроса", "вопросов"), GetParam().text);
}

// The last two digits decide before the last one: 11, 14 and 111 take "вопросов", while 21 and 101
// take "вопрос" and 22 takes "вопроса".
INSTANTIATE_TEST_SUITE_P(Numbers, Counted, testing::Values(
    CountedCase{0, "0 вопросов"}, CountedCase{1, "1 вопрос"}, CountedCase{3, "3 вопроса"},
    CountedCase{5, "5 вопросов"}, CountedCase{11, "11 вопросов"}, CountedCase{14, "14 вопросов"},
    CountedCase{21, "21 вопрос"}, CountedCase{22, "22 вопроса"}, CountedCase{111, "111 вопросов"},
    CountedCase{101, "101 вопрос"}));

} // namespace
