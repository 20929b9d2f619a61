#include "runtime/LineBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <experimental/simd>

namespace runtime {
namespace {

namespace stdx = std::experimental;

constexpr unsigned char kCtrlZ = 0x1A;

// The bits of one 64-byte word: its line bytes, its LFs and its bytes of 0x80 and above.
struct Marks {
    std::uint64_t lineBytes;
    std::uint64_t lineFeeds;
    std::uint64_t highBytes;
};

// The scan's progress, word by word.
class Counting {
public:
    Counting(std::uint64_t* bits, std::size_t from, std::size_t to, std::size_t wanted)
        : m_bits(bits)
        , m_from(from)
        , m_to(to)
        , m_wanted(wanted)
    {
    }

    // Takes the marks of word `word`; true once the wanted LF is found.
    bool take(std::size_t word, const Marks& marks)
    {
        m_bits[word] = marks.lineBytes;
        const std::size_t start = word * 64;
        std::uint64_t inRange = ~std::uint64_t(0);
        if (start < m_from)
            inRange &= ~std::uint64_t(0) << (m_from - start);
        if (m_to - start < 64)
            inRange &= (std::uint64_t(1) << (m_to - start)) - 1;
        std::uint64_t lineFeeds = marks.lineFeeds & inRange;
        const auto count = static_cast<std::size_t>(std::popcount(lineFeeds));
        if (m_found + count < m_wanted) {
            m_found += count;
            m_high |= marks.highBytes & inRange;
            return false;
        }
        for (std::size_t skip = m_wanted - m_found; skip > 1; --skip)
            lineFeeds &= lineFeeds - 1;
        const auto at = static_cast<unsigned>(std::countr_zero(lineFeeds));
        const std::uint64_t upToIt = at == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << at) - 1;
        m_high |= marks.highBytes & inRange & upToIt;
        m_found = m_wanted;
        m_end = start + at + 1;
        return true;
    }

    LineBytes::Scan result() const { return {m_end ? m_end : m_to, m_found, m_high != 0}; }

private:
    std::uint64_t* m_bits;
    std::size_t m_from;
    std::size_t m_to;
    std::size_t m_wanted;
    std::size_t m_found = 0;
    std::size_t m_end = 0;
    std::uint64_t m_high = 0;
};

// The bytes of a vector register as wide as the target processor's: 16 on x86-64 and arm64.
using Bytes = stdx::native_simd<unsigned char>;
static_assert(64 % Bytes::size() == 0, "a 64-byte word is a whole number of vectors");

// One bit a byte, set where the mask is: libstdc++'s bitset of a mask (std::simd's to_bitset).
std::uint64_t bitsOf(const Bytes::mask_type& mask)
{
    return mask.__to_bitset().to_ullong();
}

// The marks of the 64 bytes from `word`, a vector at a time.
Marks marksOf(const char* word)
{
    const Bytes lineFeed(0x0A);
    const Bytes carriageReturn(0x0D);
    const Bytes ctrlZ(kCtrlZ);
    const Bytes high(0x80);
    Marks marks{0, 0, 0};
    for (std::size_t part = 0; part < 64 / Bytes::size(); ++part) {
        const Bytes chunk(reinterpret_cast<const unsigned char*>(word) + part * Bytes::size(),
                          stdx::element_aligned);
        const auto lineFeeds = chunk == lineFeed;
        const std::size_t shift = part * Bytes::size();
        marks.lineBytes |= bitsOf(lineFeeds || chunk == carriageReturn || chunk == ctrlZ) << shift;
        marks.lineFeeds |= bitsOf(lineFeeds) << shift;
        marks.highBytes |= bitsOf(chunk >= high) << shift;
    }
    return marks;
}

} // namespace

void LineBytes::reserve(std::size_t size)
{
    const std::size_t words = size / 64 + 1;
    if (words <= m_words)
        return;
    const std::size_t grown = std::max(words, 2 * m_words);
    auto bits = std::make_unique_for_overwrite<std::uint64_t[]>(grown);
    if (m_words > 0)
        std::memcpy(bits.get(), m_bits.get(), m_words * sizeof(std::uint64_t));
    m_bits = std::move(bits);
    m_words = grown;
}

LineBytes::Scan LineBytes::scan(const char* bytes, std::size_t from, std::size_t to, std::size_t wanted)
{
    reserve(to);
    if (from >= to || wanted == 0)
        return {from, 0, false};
    Counting counting(m_bits.get(), from, to, wanted);
    for (std::size_t word = from / 64; word * 64 < to; ++word)
        if (counting.take(word, marksOf(bytes + 64 * word)))
            break;
    return counting.result();
}

} // namespace runtime
