#include "runtime/LineBytes.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace runtime {
namespace {

constexpr char kCtrlZ = 0x1A;

bool isLineByte(char c)
{
    return c == '\n' || c == '\r' || c == kCtrlZ;
}

#ifdef __SSE2__
// One bit for each of the 64 bytes at `at` that is a line byte.
std::uint64_t lineBytesOf64(const char* at)
{
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeed),
                                                       _mm_cmpeq_epi8(chunk, carriageReturn)),
                                          _mm_cmpeq_epi8(chunk, ctrlZ));
        bits |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * part);
    }
    return bits;
}
#endif

} // namespace

void LineBytes::index(const char* bytes, std::size_t size)
{
    const std::size_t words = (size + 63) / 64;
    m_bits = std::make_unique_for_overwrite<std::uint64_t[]>(words);
    m_words = words;
    m_size = size;
    std::size_t word = 0;
#ifdef __SSE2__
    for (; word < size / 64; ++word)
        m_bits[word] = lineBytesOf64(bytes + 64 * word);
#endif
    for (; word < words; ++word) {
        std::uint64_t bits = 0;
        for (std::size_t i = 64 * word; i < size && i < 64 * (word + 1); ++i)
            bits |= std::uint64_t(isLineByte(bytes[i])) << (i % 64);
        m_bits[word] = bits;
    }
}

} // namespace runtime
