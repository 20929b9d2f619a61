// Where the text lines of a buffer stop: its LF, CR and Ctrl-Z bytes, found in one pass.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace runtime {

// One bit a byte of the buffer, set where the byte is an LF, a CR or a Ctrl-Z: built once
// when the buffer is read, so finding a line's end costs a few instructions, not a scan.
class LineBytes {
public:
    // Marks the line bytes of bytes[0, size). Throws std::bad_alloc.
    void index(const char* bytes, std::size_t size);
    // Frees the marks: nothing is indexed.
    void release() noexcept
    {
        m_bits.reset();
        m_words = 0;
        m_size = 0;
    }

    // The offset of the first line byte at or after `from`, or the size indexed. What the
    // buffer holds later does not change it.
    std::size_t next(std::size_t from) const noexcept
    {
        std::size_t word = from / 64;
        if (word >= m_words)
            return m_size;
        std::uint64_t bits = m_bits[word] & (~std::uint64_t(0) << (from % 64));
        while (bits == 0) {
            if (++word == m_words)
                return m_size;
            bits = m_bits[word];
        }
        return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    }

private:
    std::unique_ptr<std::uint64_t[]> m_bits;
    std::size_t m_words = 0;
    std::size_t m_size = 0;
};

} // namespace runtime
