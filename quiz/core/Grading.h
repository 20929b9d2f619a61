// The grade on the five-point scale for `correct` right answers out of `asked`.
#pragma once

#include <cstdint>

namespace quiz {

struct Thresholds {
    std::int64_t a; // rnd(K - K/10): from here on 5
    std::int64_t b; // rnd(K/2 + K/10): up to here 3
    std::int64_t c; // rnd(K/2): from here on 3
    std::int64_t d; // rnd(K/5): up to here 1
};

// Computed in double, an exact half rounded to the even neighbour.
Thresholds thresholdsFor(std::int32_t asked);

// 1 if c <= D; else 2 if c < C; else 3 if c <= B; else 4 if c < A; else 5.
std::int32_t gradeFor(std::int32_t asked, std::int32_t correct);

} // namespace quiz
