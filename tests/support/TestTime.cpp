#include "tests/support/TestTime.h"

#include <cstdlib>
#include <string>

namespace testing_support {

int timeScale()
{
    const char* scale = std::getenv("ZNANIMETR_TEST_TIME_SCALE");
    if (scale == nullptr || *scale == '\0')
        return 1;
    const int value = std::stoi(scale);
    return value > 1 ? value : 1;
}

} // namespace testing_support
