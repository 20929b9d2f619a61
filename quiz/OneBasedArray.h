// A fixed-size table indexed from 1, as the quiz's tables are; an index outside it is a bug.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace quiz {

template <class T, std::size_t N>
class OneBasedArray {
public:
    static constexpr int kHigh = static_cast<int>(N);

    T& operator[](int index)
    {
        assert(index >= 1 && index <= kHigh && "table index outside 1..N");
        return m_items[static_cast<std::size_t>(index - 1)];
    }
    const T& operator[](int index) const
    {
        assert(index >= 1 && index <= kHigh && "table index outside 1..N");
        return m_items[static_cast<std::size_t>(index - 1)];
    }

private:
    std::array<T, N> m_items{};
};

} // namespace quiz
