// Where the text lines of a buffer stop: its LF, CR and Ctrl-Z bytes, found in one pass.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace runtime {

// One bit a byte of a buffer, set where the byte is an LF, a CR or a Ctrl-Z: marked in one
// pass over the lines read at once, so finding a line's end costs a few instructions.
class LineBytes {
public:
    // What a scan found in bytes[from, to).
    struct Scan {
        // Right after the LF that made up the wanted count, or `to` when there were fewer.
        std::size_t end;
        // The LFs in [from, end).
        std::size_t lineFeeds;
        // Whether a byte in [from, end) is 0x80 or above.
        bool highBytes;
    };

    // Room for the marks of bytes [0, size), keeping those made. Throws std::bad_alloc.
    void reserve(std::size_t size);
    void release() noexcept
    {
        m_bits.reset();
        m_words = 0;
    }

    // Marks the line bytes of bytes[from, to) and counts the LFs among them, stopping right
    // after the `wanted`-th. The buffer is read in whole aligned 64-byte words around the
    // range, so it must be readable up to `to` rounded up to 64. Room for `to` is reserved.
    Scan scan(const char* bytes, std::size_t from, std::size_t to, std::size_t wanted);

    // Marks `at` as a line byte: next() stops there at the latest. Room for it is reserved.
    void markEnd(std::size_t at) noexcept
    {
        m_bits[at / 64] = (m_bits[at / 64] & ((std::uint64_t(1) << (at % 64)) - 1))
                          | std::uint64_t(1) << (at % 64);
    }

    // The offset of the first mark at or after `from`; a mark there must have been made
    // (markEnd). What the buffer holds later does not change it.
    std::size_t next(std::size_t from) const noexcept
    {
        std::size_t word = from / 64;
        std::uint64_t bits = m_bits[word] & (~std::uint64_t(0) << (from % 64));
        while (bits == 0)
            bits = m_bits[++word];
        return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    }

private:
    std::unique_ptr<std::uint64_t[]> m_bits;
    std::size_t m_words = 0;
};

} // namespace runtime
