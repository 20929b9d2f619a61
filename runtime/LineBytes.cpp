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

// The set bits of `bits`. std::popcount is a call into the compiler's library where the
// processor has no instruction for it (the x86-64 baseline), once a word in the scan.
constexpr unsigned countOnes(std::uint64_t bits)
{
    bits -= (bits >> 1) & 0x5555555555555555U;
    bits = (bits & 0x3333333333333333U) + ((bits >> 2) & 0x3333333333333333U);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FU;
    return static_cast<unsigned>((bits * 0x0101010101010101U) >> 56);
}
static_assert(countOnes(0) == 0 && countOnes(~std::uint64_t(0)) == 64 && countOnes(0x8000000000000101U) == 3);

// What a block of whole words holds: its LFs and whether a byte is 0x80 or above.
struct BlockCount {
    std::size_t lineFeeds;
    bool highBytes;
};

// The scan's progress, word by word or a block of words at a time.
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
    [[gnu::always_inline]] bool take(std::size_t word, const Marks& marks)
    {
        m_bits[word] = marks.lineBytes;
        const std::size_t start = word * 64;
        std::uint64_t inRange = ~std::uint64_t(0);
        if (start < m_from)
            inRange &= ~std::uint64_t(0) << (m_from - start);
        if (m_to - start < 64)
            inRange &= (std::uint64_t(1) << (m_to - start)) - 1;
        std::uint64_t lineFeeds = marks.lineFeeds & inRange;
        const auto count = static_cast<std::size_t>(countOnes(lineFeeds));
        if (m_found + count < m_wanted) {
            m_found += count;
            m_high = m_high || (marks.highBytes & inRange) != 0;
            return false;
        }
        for (std::size_t skip = m_wanted - m_found; skip > 1; --skip)
            lineFeeds &= lineFeeds - 1;
        const auto at = static_cast<unsigned>(std::countr_zero(lineFeeds));
        const std::uint64_t upToIt = at == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << at) - 1;
        m_high = m_high || (marks.highBytes & inRange & upToIt) != 0;
        m_found = m_wanted;
        m_end = start + at + 1;
        return true;
    }

    // Takes a block of whole words in range unless the wanted LF is among them (false: then
    // they are taken word by word).
    bool pass(const BlockCount& block)
    {
        if (m_found + block.lineFeeds >= m_wanted)
            return false;
        m_found += block.lineFeeds;
        m_high = m_high || block.highBytes;
        return true;
    }

    LineBytes::Scan result() const { return {m_end ? m_end : m_to, m_found, m_high}; }

private:
    std::uint64_t* m_bits;
    std::size_t m_from;
    std::size_t m_to;
    std::size_t m_wanted;
    std::size_t m_found = 0;
    std::size_t m_end = 0;
    bool m_high = false;
};

// The bytes of a vector register as wide as the target processor's: 16 on x86-64 and arm64.
using Bytes = stdx::native_simd<unsigned char>;
static_assert(64 % Bytes::size() == 0, "a 64-byte word is a whole number of vectors");

// One bit a byte, set where the mask is: libstdc++'s bitset of a mask (std::simd's to_bitset).
[[gnu::always_inline]] inline std::uint64_t bitsOf(const Bytes::mask_type& mask)
{
    return mask.__to_bitset().to_ullong();
}

// The vector of bytes at `at`, and where its bytes are line bytes, given where its LFs are.
[[gnu::always_inline]] inline Bytes bytesAt(const char* at)
{
    return Bytes(reinterpret_cast<const unsigned char*>(at), stdx::element_aligned);
}
[[gnu::always_inline]] inline Bytes::mask_type lineBytesIn(const Bytes& chunk,
                                                           const Bytes::mask_type& lineFeeds)
{
    return lineFeeds || chunk == Bytes(0x0D) || chunk == Bytes(kCtrlZ);
}

// The marks of the 64 bytes from `word`, a vector at a time.
[[gnu::always_inline]] inline Marks marksOf(const char* word)
{
    Marks marks{0, 0, 0};
    for (std::size_t part = 0; part < 64 / Bytes::size(); ++part) {
        const Bytes chunk = bytesAt(word + part * Bytes::size());
        const auto lineFeeds = chunk == Bytes(0x0A);
        const std::size_t shift = part * Bytes::size();
        marks.lineBytes |= bitsOf(lineBytesIn(chunk, lineFeeds)) << shift;
        marks.lineFeeds |= bitsOf(lineFeeds) << shift;
        marks.highBytes |= bitsOf(chunk >= Bytes(0x80)) << shift;
    }
    return marks;
}

// Whole words at a time, as long as the wanted LF is not among them: their LFs are counted in
// the vectors' lanes and summed once a block, in a byte.
constexpr std::size_t kBlockWords = 3;
static_assert(kBlockWords * 64 <= 255, "a block's LFs are summed in a byte");

// Marks the line bytes of the block of words from `block` into `bits` and counts its LFs.
[[gnu::always_inline]] inline BlockCount markBlock(const char* block, std::uint64_t* bits)
{
    Bytes lineFeedsInLanes(0);
    Bytes everyBit(0);
    for (std::size_t word = 0; word < kBlockWords; ++word) {
        std::uint64_t lineBytes = 0;
        for (std::size_t part = 0; part < 64 / Bytes::size(); ++part) {
            const Bytes chunk = bytesAt(block + 64 * word + part * Bytes::size());
            const auto lineFeeds = chunk == Bytes(0x0A);
            lineBytes |= bitsOf(lineBytesIn(chunk, lineFeeds)) << (part * Bytes::size());
            stdx::where(lineFeeds, lineFeedsInLanes) += 1;
            everyBit |= chunk;
        }
        bits[word] = lineBytes;
    }
    return {stdx::reduce(lineFeedsInLanes), stdx::any_of(everyBit >= Bytes(0x80))};
}

} // namespace

void LineBytes::reserve(std::size_t size)
{
    // One word more than a multiple of 64 needs, so that markEnd(size) has a place: for size 128
    // the mark is bit 0 of word 2, the third word.
    const std::size_t words = size / 64 + 1;
    if (words <= m_words)
        return;
    // At least doubling keeps the copying small when a buffer grows step by step. The added words
    // stay uninitialised until a scan or markEnd writes them.
    const std::size_t grown = std::max(words, 2 * m_words);
    auto bits = std::make_unique_for_overwrite<std::uint64_t[]>(grown);
    if (m_words > 0)
        std::memcpy(bits.get(), m_bits.get(), m_words * sizeof(std::uint64_t));
    // Replaced only after the allocation has succeeded, so a std::bad_alloc leaves the old marks
    // intact.
    m_bits = std::move(bits);
    m_words = grown;
}

LineBytes::Scan LineBytes::scan(const char* bytes, std::size_t from, std::size_t to, std::size_t wanted)
{
    reserve(to);
    if (from >= to || wanted == 0)
        return {from, 0, false};
    Counting counting(m_bits.get(), from, to, wanted);
    std::size_t word = from / 64;
    if (from % 64 != 0) {
        if (counting.take(word, marksOf(bytes + 64 * word)))
            return counting.result();
        ++word;
    }
    for (; (word + kBlockWords) * 64 <= to; word += kBlockWords)
        if (!counting.pass(markBlock(bytes + 64 * word, m_bits.get() + word)))
            break;
    for (; word * 64 < to; ++word)
        if (counting.take(word, marksOf(bytes + 64 * word)))
            break;
    return counting.result();
}

} // namespace runtime
