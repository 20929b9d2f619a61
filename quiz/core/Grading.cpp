/*
 * Turns the number of questions asked into four rounded thresholds, then ranks the count of right
 * answers against them.
 */
#include "quiz/core/Grading.h"

#include "runtime/Numbers.h"

namespace quiz {

Thresholds thresholdsFor(std::int32_t asked)
{
    const double k = asked;
    return {runtime::roundHalfEven(k - k / 10), runtime::roundHalfEven(k / 2 + k / 10),
            runtime::roundHalfEven(k / 2), runtime::roundHalfEven(k / 5)};
}

std::int32_t gradeFor(std::int32_t asked, std::int32_t correct)
{
    const Thresholds t = thresholdsFor(asked);
    const std::int64_t c = correct;
    // Each test that holds overrides the one before, in this order.
    std::int32_t grade = 0;
    if (c >= t.a)
        grade = 5;
    if (c >= t.b && c < t.a)
        grade = 4;
    // With 10 asked the thresholds are 9, 6, 5 and 2, so 6 right answers first get 4, then 3 here.
    if (c >= t.c && c <= t.b)
        grade = 3;
    if (c > t.d && c < t.c)
        grade = 2;
    if (c <= t.d)
        grade = 1;
    return grade;
}

} // namespace quiz
