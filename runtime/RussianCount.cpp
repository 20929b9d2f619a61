#include "runtime/RussianCount.h"

namespace runtime {

const char* plural(std::int64_t n, const char* one, const char* few, const char* many)
{
    // The remainder first: the least number has no positive counterpart.
    const std::int64_t last2 = n < 0 ? -(n % 100) : n % 100;
    const std::int64_t last = last2 % 10;
    if (last2 >= 11 && last2 <= 14)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}

std::string counted(std::int64_t n, const char* one, const char* few, const char* many)
{
    return std::to_string(n) + " " + plural(n, one, few, many);
}

} // namespace runtime
