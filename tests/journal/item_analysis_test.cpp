// The discrimination index on classes small enough to work out by hand.
#include "journal/ItemAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using journal::ScoredAttempt;

// Five attempts of three questions each. For question 0 the scores are 1 1 0 0 1 and the
// shares right on the other two 1, ½, ½, 0, ½: r = 0.5 / √(1.2 · 0.5) = √(5/12). For
// question 1 the scores 1 1 1 0 0 against 1, ½, 0, 0, 1: the products cancel, r = 0.
// clang-format off
const std::vector<ScoredAttempt> kFive = {
    {{0, true}, {1, true}, {2, true}},
    {{0, true}, {1, true}, {2, false}},
    {{0, false}, {1, true}, {2, false}},
    {{0, false}, {1, false}, {2, false}},
    {{0, true}, {1, false}, {2, true}},
};
// clang-format on

TEST(ItemAnalysis, PearsonOfTheScoreAndTheShareRightOnTheOtherQuestions)
{
    const auto indices = journal::discriminationIndices(kFive, 3);
    ASSERT_EQ(indices.size(), 3u);
    ASSERT_TRUE(indices[0].has_value());
    EXPECT_NEAR(*indices[0], std::sqrt(5.0 / 12.0), 1e-12);
    ASSERT_TRUE(indices[1].has_value());
    EXPECT_NEAR(*indices[1], 0.0, 1e-12);
    // Question 2: 1 0 0 0 1 against 1, 1, ½, 0, ½: mean ⅗; Σ(x−⅖)(y−⅗) = 0.6·0.4 + 0.6·−0.1
    // − 0.4·(0.4 − 0.1 − 0.6) = 0.3; Σ(x−⅖)² = 1.2; Σ(y−⅗)² = 0.7; r = 0.3 / √0.84.
    ASSERT_TRUE(indices[2].has_value());
    EXPECT_NEAR(*indices[2], 0.3 / std::sqrt(0.84), 1e-12);
}

TEST(ItemAnalysis, NothingWhereTheFigureWouldSayNothing)
{
    struct Case {
        const char* what;
        std::vector<ScoredAttempt> attempts;
    };
    // clang-format off
    const Case cases[] = {
        {"four attempts asked it", {kFive.begin(), kFive.begin() + 4}},
        {"everyone right on it",
         {{{0, true}, {1, true}}, {{0, true}, {1, false}}, {{0, true}, {1, true}},
          {{0, true}, {1, false}}, {{0, true}, {1, false}}}},
        {"the same rest-score for all",
         {{{0, true}, {1, true}}, {{0, false}, {1, true}}, {{0, true}, {1, true}},
          {{0, false}, {1, true}}, {{0, true}, {1, true}}}},
        // Attempts asked a single question are left out: only four remain.
        {"one question asked is no attempt to count",
         {{{0, true}, {1, true}}, {{0, false}, {1, false}}, {{0, true}, {1, false}},
          {{0, false}, {1, true}}, {{0, true}}, {{0, false}}}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_FALSE(journal::discriminationIndices(c.attempts, 3)[0].has_value()) << c.what;
    // Equal rest-scores written as different fractions are still equal: ½ and 2/4.
    // clang-format off
    const std::vector<ScoredAttempt> halves = {
        {{0, true}, {1, true}, {2, false}},
        {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}},
        {{0, true}, {1, false}, {2, true}},
        {{0, false}, {3, false}, {4, true}},
        {{0, true}, {3, true}, {4, false}},
    };
    // clang-format on
    EXPECT_FALSE(journal::discriminationIndices(halves, 5)[0].has_value());
}

} // namespace

namespace {

using journal::CheckReason;

// Each reason judged on the figure as it is shown: a whole per cent, an index to hundredths.
TEST(ItemAnalysis, AQuestionIsFlaggedWithItsReasonsFromFiveAttemptsOn)
{
    struct Case {
        int asked;
        int right;
        std::optional<double> discrimination;
        std::vector<CheckReason> reasons;
    };
    // clang-format off
    const Case cases[] = {
        {4, 4, std::nullopt, {}},                // too few to tell
        {4, 0, -0.5, {}},
        {0, 0, std::nullopt, {}},
        {5, 5, std::nullopt, {CheckReason::AllRight}},
        {6, 0, std::nullopt, {CheckReason::NoneRight}},
        {10, 1, 0.5, {CheckReason::Hard}},
        {21, 4, 0.3, {CheckReason::Hard}},        // 19 %
        {20, 4, 0.3, {}},                         // 20 %
        {10, 9, 0.3, {}},                         // 90 %
        {21, 19, 0.3, {}},                        // 90.5 %, shown as 90 %
        {11, 10, 0.3, {CheckReason::Easy}},       // 91 %
        {10, 5, -0.36, {CheckReason::NegativeDiscrimination}},
        {10, 5, -0.004, {CheckReason::WeakDiscrimination}}, // shown as 0,00
        {10, 5, 0.0, {CheckReason::WeakDiscrimination}},
        {10, 5, 0.19, {CheckReason::WeakDiscrimination}},
        {10, 5, 0.196, {}},                       // shown as 0,20
        {10, 5, 0.8, {}},
        {10, 5, std::nullopt, {}},
        {10, 1, -0.2, {CheckReason::Hard, CheckReason::NegativeDiscrimination}},
        {12, 11, 0.1, {CheckReason::Easy, CheckReason::WeakDiscrimination}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(journal::checkReasons(c.asked, c.right, c.discrimination), c.reasons)
            << c.asked << " " << c.right << " " << c.discrimination.value_or(99);
}

TEST(ItemAnalysis, TheReasonsInWords)
{
    // clang-format off
    const std::pair<std::vector<CheckReason>, const char*> cases[] = {
        {{CheckReason::AllRight}, "все ответили верно"},
        {{CheckReason::NoneRight}, "никто не ответил верно"},
        {{CheckReason::Hard, CheckReason::NegativeDiscrimination},
         "верно ответили меньше 20\u00A0%; различение отрицательное: сильные ученики ошибаются чаще слабых"},
        {{CheckReason::Easy, CheckReason::WeakDiscrimination},
         "верно ответили больше 90\u00A0%; различение слабое: вопрос почти не отличает сильных учеников от слабых"},
        {{}, ""},
    };
    // clang-format on
    for (const auto& [reasons, text] : cases)
        EXPECT_EQ(journal::checkReasonsText(reasons), text);
}

} // namespace
