// A fixed-size table indexed from 1, as the quiz's tables are; an index outside it is a bug,
// caught in every build: it throws instead of touching memory outside the table.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace quiz {

// How the error box's message of an index outside a table begins.
inline constexpr char kRangeCheckError[] = "Range check error";

template <class T, std::size_t N>
class OneBasedArray {
public:
    static constexpr int kHigh = static_cast<int>(N);

    T& operator[](int index) { return m_items[slot(index)]; }
    const T& operator[](int index) const { return m_items[slot(index)]; }

private:
    static std::size_t slot(int index)
    {
        if (index < 1 || index > kHigh)
            throw std::out_of_range(kRangeCheckError + (": index " + std::to_string(index)) + " outside 1.."
                                    + std::to_string(kHigh));
        return static_cast<std::size_t>(index - 1);
    }

    std::array<T, N> m_items{};
};

} // namespace quiz
