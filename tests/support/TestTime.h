// The time a test allows for something, scaled where the tests run slower than natively.
#pragma once

#include <chrono>

namespace testing_support {

// How many times longer than natively the tests may take here: ZNANIMETR_TEST_TIME_SCALE,
// which the build puts in every test's environment (above 1 under an emulator); 1 unset.
int timeScale();

// `limit` times timeScale().
template <class Rep, class Period>
std::chrono::duration<Rep, Period> scaled(std::chrono::duration<Rep, Period> limit)
{
    return limit * timeScale();
}

} // namespace testing_support
