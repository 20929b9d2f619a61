/*
 * Scans a buffer for line bytes 64 bytes at a time and keeps one bit for each byte.
 * LineBytes::scan makes room for the marks and calls the scan function chosen for the processor;
 * that function turns each word into Marks and hands them to Counting::take, which stores the line
 * bits, counts LFs and says when to stop. The three scan functions differ only in how they build
 * the Marks, so range and counting rules belong in Counting. The stored bits are what next() later
 * searches.
 */
#include "runtime/LineBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <immintrin.h>

namespace runtime {
namespace {

constexpr char kCtrlZ = 0x1A;

// The bits of one 64-byte word: its line bytes, its LFs and its bytes of 0x80 and above.
struct Marks {
    std::uint64_t lineBytes;
    std::uint64_t lineFeeds;
    std::uint64_t highBytes;
};

// The scan's progress, word by word; the same for every instruction set.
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
        // The whole word is stored, not just the range: a scan that starts mid-word rewrites the
        // marks before `from` out of the same bytes. Bits past the range are stored too, and any
        // mark made by markEnd in this word is replaced, so markEnd has to come after the scan.
        m_bits[word] = marks.lineBytes;
        const std::size_t start = word * 64;
        std::uint64_t inRange = ~std::uint64_t(0);
        // True only in the first word, so the shift is 1 to 63. With from = 70, word 1 starts at
        // 64 and its bits 0 to 5 are cleared.
        if (start < m_from)
            inRange &= ~std::uint64_t(0) << (m_from - start);
        // The callers' loops keep start below m_to, so the subtraction cannot wrap. A full 64
        // bytes skips the mask, as a shift by 64 is undefined.
        if (m_to - start < 64)
            inRange &= (std::uint64_t(1) << (m_to - start)) - 1;
        std::uint64_t lineFeeds = marks.lineFeeds & inRange;
        const auto count = static_cast<std::size_t>(std::popcount(lineFeeds));
        if (m_found + count < m_wanted) {
            m_found += count;
            m_high |= marks.highBytes & inRange;
            return false;
        }
        // Each step clears the lowest set bit. With 3 found and 5 wanted, one LF is cleared and
        // the next is the fifth. The test above ensures that enough bits are set.
        for (std::size_t skip = m_wanted - m_found; skip > 1; --skip)
            lineFeeds &= lineFeeds - 1;
        const auto at = static_cast<unsigned>(std::countr_zero(lineFeeds));
        // Bits 0 to `at`, the LF included: at = 5 gives 63, six bits. High bytes after the LF
        // belong to later lines and must not count.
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
    // Zero means the wanted LF was not found; a real end is at least 1, as it lies after an LF.
    std::size_t m_end = 0;
    std::uint64_t m_high = 0;
};

using WordScan = LineBytes::Scan (*)(const char*, std::uint64_t*, std::size_t, std::size_t, std::size_t);

LineBytes::Scan scanSse2(const char* bytes, std::uint64_t* bits, std::size_t from, std::size_t to,
                         std::size_t wanted)
{
    Counting counting(bits, from, to, wanted);
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    for (std::size_t word = from / 64; word * 64 < to; ++word) {
        Marks marks{0, 0, 0};
        for (int part = 0; part < 4; ++part) {
            // Words are counted from the start of the buffer, whose own address need not be
            // aligned, hence the unaligned load.
            const __m128i chunk = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(bytes + 64 * word + 16 * part));
            const __m128i lineFeeds = _mm_cmpeq_epi8(chunk, lineFeed);
            const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturn),
                                                _mm_cmpeq_epi8(chunk, ctrlZ));
            const int shift = 16 * part;
            marks.lineBytes |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(lineFeeds, others))))
                               << shift;
            marks.lineFeeds |= std::uint64_t(unsigned(_mm_movemask_epi8(lineFeeds))) << shift;
            // movemask takes the top bit of each byte, which is set just for 0x80 and above, so
            // the raw chunk needs no comparison.
            marks.highBytes |= std::uint64_t(unsigned(_mm_movemask_epi8(chunk))) << shift;
        }
        if (counting.take(word, marks))
            break;
    }
    return counting.result();
}

// The attribute enables AVX2 for this function alone, so it may be called only after bestScan has
// checked the processor. Two 32-byte halves make up a word.
[[gnu::target("avx2")]] LineBytes::Scan scanAvx2(const char* bytes, std::uint64_t* bits, std::size_t from,
                                                 std::size_t to, std::size_t wanted)
{
    Counting counting(bits, from, to, wanted);
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    const __m256i ctrlZ = _mm256_set1_epi8(kCtrlZ);
    for (std::size_t word = from / 64; word * 64 < to; ++word) {
        Marks marks{0, 0, 0};
        for (int part = 0; part < 2; ++part) {
            const __m256i chunk = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(bytes + 64 * word + 32 * part));
            const __m256i lineFeeds = _mm256_cmpeq_epi8(chunk, lineFeed);
            const __m256i others = _mm256_or_si256(_mm256_cmpeq_epi8(chunk, carriageReturn),
                                                   _mm256_cmpeq_epi8(chunk, ctrlZ));
            const int shift = 32 * part;
            // The cast to unsigned comes first because a mask with bit 31 set is a negative int,
            // which would sign-extend over the upper half of the word.
            marks.lineBytes |=
                std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_or_si256(lineFeeds, others)))) << shift;
            marks.lineFeeds |= std::uint64_t(unsigned(_mm256_movemask_epi8(lineFeeds))) << shift;
            marks.highBytes |= std::uint64_t(unsigned(_mm256_movemask_epi8(chunk))) << shift;
        }
        if (counting.take(word, marks))
            break;
    }
    return counting.result();
}

// One load covers the word and the comparisons give 64-bit masks directly, so nothing is shifted
// together. It needs the avx512bw check in bestScan.
[[gnu::target("avx512bw")]] LineBytes::Scan scanAvx512(const char* bytes, std::uint64_t* bits,
                                                       std::size_t from, std::size_t to, std::size_t wanted)
{
    Counting counting(bits, from, to, wanted);
    const __m512i lineFeed = _mm512_set1_epi8('\n');
    const __m512i carriageReturn = _mm512_set1_epi8('\r');
    const __m512i ctrlZ = _mm512_set1_epi8(kCtrlZ);
    for (std::size_t word = from / 64; word * 64 < to; ++word) {
        const __m512i chunk = _mm512_loadu_si512(bytes + 64 * word);
        const std::uint64_t lineFeeds = _mm512_cmpeq_epi8_mask(chunk, lineFeed);
        const std::uint64_t others = _mm512_cmpeq_epi8_mask(chunk, carriageReturn)
                                     | _mm512_cmpeq_epi8_mask(chunk, ctrlZ);
        if (counting.take(word, {lineFeeds | others, lineFeeds, _mm512_movepi8_mask(chunk)}))
            break;
    }
    return counting.result();
}

// The widest scan this processor runs.
WordScan bestScan()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        return scanAvx512;
    if (__builtin_cpu_supports("avx2"))
        return scanAvx2;
    // SSE2 is part of every x86-64 processor, so it needs no check.
    return scanSse2;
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
    // Comes before the early return, so markEnd(to) has room even after an empty scan.
    reserve(to);
    // Counting needs a wanted count of at least 1: with 0 it would look for an LF in the first
    // word even if there is none.
    if (from >= to || wanted == 0)
        return {from, 0, false};
    // The processor is asked once, on the first scan that gets this far; later scans reuse the
    // choice.
    static const WordScan scanWords = bestScan();
    return scanWords(bytes, m_bits.get(), from, to, wanted);
}

} // namespace runtime
