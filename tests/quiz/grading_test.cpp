/*
 * Checks the grade for each count of correct answers at a few quiz sizes, then the four cut-offs
 * computed for a size. The two tables agree: for 15 questions the cut-offs 14, 9, 8, 3 match grade
 * 1 through 3, grade 3 from 8 through 9 and grade 5 from 14.
 */
#include "quiz/core/Grading.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Grades for c = 0 .. K from the upper bounds of c for grades 1, 2, 3 and 4.
std::vector<int> gradesByBounds(int k, int last1, int last2, int last3, int last4)
{
    std::vector<int> grades;
    // Bounds are inclusive and tried in ascending order, so bounds 3, 7, 9, 13 give 4..7 a 2 and
    // 14 upwards a 5.
    for (int c = 0; c <= k; ++c)
        grades.push_back(c <= last1 ? 1 : c <= last2 ? 2 : c <= last3 ? 3 : c <= last4 ? 4 : 5);
    return grades;
}

TEST(Grading, EveryCountForTheListedSizes)
{
    struct Case {
        int k;
        std::vector<int> grades; // for c = 0 .. k
    };
    // Small sizes skip grades: one right out of one earns 3, not 5.
    const Case cases[] = {
        {0, {1}},
        {1, {1, 3}},
        {3, {1, 1, 3, 5}},
        {5, {1, 1, 3, 3, 5, 5}},
        {7, {1, 1, 2, 2, 3, 4, 5, 5}},
        {10, {1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
        {15, gradesByBounds(15, 3, 7, 9, 13)},
        {20, gradesByBounds(20, 4, 9, 12, 17)},
        {25, gradesByBounds(25, 5, 11, 15, 21)},
    };
    for (const Case& c : cases) {
        // A row of the wrong length must stop the test here, before the loop indexes past its end.
        ASSERT_EQ(c.grades.size(), static_cast<std::size_t>(c.k + 1));
        for (int correct = 0; correct <= c.k; ++correct)
            EXPECT_EQ(quiz::gradeFor(c.k, correct), c.grades[static_cast<std::size_t>(correct)])
                << "K = " << c.k << ", c = " << correct;
    }
}

TEST(Grading, ThresholdsRoundHalvesToEven)
{
    struct Case {
        int k;
        quiz::Thresholds expected;
    };
    // clang-format off
    const Case cases[] = {
        {2, {2, 1, 1, 0}},   {7, {6, 4, 4, 1}},     {15, {14, 9, 8, 3}},
        {25, {22, 15, 12, 5}}, {5, {4, 3, 2, 1}}, {0, {0, 0, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The expected a fits 0.9 of k: 13.5 goes up to 14, 22.5 down to 22.
        const quiz::Thresholds t = quiz::thresholdsFor(c.k);
        EXPECT_EQ(t.a, c.expected.a) << c.k;
        EXPECT_EQ(t.b, c.expected.b) << c.k;
        EXPECT_EQ(t.c, c.expected.c) << c.k;
        EXPECT_EQ(t.d, c.expected.d) << c.k;
    }
}

} // namespace
