/*
 * Joins small texts in one buffer, so the sink gets few large pieces.
 */
#include "journal/ChunkedText.h"

#include <utility>

namespace journal {

ChunkedText::ChunkedText(Sink sink)
    : m_sink(std::move(sink))
{
    m_chunk.reserve(kChunkSize);
}

ChunkedText& ChunkedText::operator+=(std::string_view text)
{
    if (m_chunk.size() + text.size() > kChunkSize)
        finish();
    // The buffer is already empty for a text this long, so passing it straight on keeps the order.
    if (text.size() >= kChunkSize)
        m_sink(text);
    else
        m_chunk += text;
    return *this;
}

void ChunkedText::finish()
{
    if (!m_chunk.empty())
        m_sink(m_chunk);
    m_chunk.clear();
}

} // namespace journal
