// Text made in order and handed on in chunks as it grows, so that an output of any size
// (a page of ten thousand pupils' answers) is never held whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace journal {

class ChunkedText {
public:
    // Takes each chunk in order; the chunk's bytes last only for the call.
    using Sink = std::function<void(std::string_view)>;

    // A chunk is handed on once it would grow past this; a longer text goes on by itself.
    static constexpr std::size_t kChunkSize = std::size_t(64) << 10;

    explicit ChunkedText(Sink sink);
    ChunkedText(const ChunkedText&) = delete;
    ChunkedText& operator=(const ChunkedText&) = delete;

    ChunkedText& operator+=(std::string_view text);
    ChunkedText& operator+=(char c) { return *this += std::string_view(&c, 1); }

    // Hands on what is gathered: the text's end. Called once, after the last text, by whoever
    // made this ChunkedText and gave it its sink; the writers that fill it never call it.
    void finish();

private:
    Sink m_sink;
    std::string m_chunk;
};

} // namespace journal
