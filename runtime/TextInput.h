// The reading half of the runtime's text file: the bytes held of a file open for input and
// the steps that read its lines and numbers.
#pragma once

#include "runtime/Cp1251.h"
#include "runtime/FileBuffer.h"
#include "runtime/LineBytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// Reads a descriptor it does not own, a bounded amount ahead; the texts it returns are views
// into its buffers, which it keeps until it is replaced. The lines of a test's blocks are read
// at once (bufferLines): when they are UTF-8 meant as Windows-1251 they are converted there,
// in place. A default one reads nothing: every step fails with 104, not open for input.
class TextInput {
public:
    // A character of the lines read at once that Windows-1251 lacks, read as "?", and its line.
    struct UnmappedCharacter {
        std::size_t line;
        char32_t character;
    };

    TextInput() = default;
    // Reads `fd` from its start; `sizeWhenOpened`, its size then, bounds the room made at once.
    TextInput(int fd, std::size_t sizeWhenOpened) noexcept
        : m_fd(fd)
        , m_sizeWhenOpened(sizeWhenOpened)
    {
    }

    // The steps of TextFile's of the same names.
    std::int32_t readInteger();
    void bufferLines(std::size_t count);
    std::string firstBytes(std::size_t count) const;
    void stopReadingAfter(std::size_t bytes) noexcept;
    bool stoppedAtLimit() const noexcept { return m_stoppedAtLimit; }

    std::string_view readString()
    {
        // Here: a line of those read at once, ending in LF or CR LF.
        const std::size_t begin = m_readPos;
        if (begin < m_linesEnd) {
            const char* const bytes = m_input.data();
            const std::size_t stop = m_lineBytes.next(begin);
            if (stop < m_linesEnd && bytes[stop] == '\n') {
                m_readPos = stop;
                return {bytes + begin, stop - begin};
            }
            if (stop + 1 < m_linesEnd && bytes[stop] == '\r' && bytes[stop + 1] == '\n') {
                m_readPos = stop + 1;
                return {bytes + begin, stop - begin};
            }
        }
        return readStringSlowly();
    }

    void skipLine()
    {
        // Here: right after readString, where the line feed is the next byte.
        if (m_readPos < m_linesEnd && m_input.data()[m_readPos] == '\n') {
            ++m_readPos;
            ++m_lineNumber;
            return;
        }
        skipLineSlowly();
    }

    std::size_t lineNumber() const noexcept { return m_lineNumber; }
    TextEncoding linesEncoding() const noexcept { return m_linesEncoding; }
    const std::vector<UnmappedCharacter>& unmappedCharacters() const noexcept { return m_unmapped; }

private:
    // readString and skipLine for every case: reading more of the file, a Ctrl-Z, a lone
    // CR, a line end further on.
    std::string_view readStringSlowly();
    void skipLineSlowly();
    // Reads more of the file after the bytes held, keeping those from the reading position
    // on (they may move: then m_readPos becomes 0); false at the end of the file.
    bool readMore();
    // Room for more bytes after m_readEnd, a bounded amount beyond what is held.
    void makeRoom();
    // Where every byte held is read and only zero bytes are being passed over (they hold no
    // line end and no number), passes over the file's holes up to its next data unread.
    void skipHole() noexcept;
    // Converts the lines [start, stop) of m_input from UTF-8 and marks their line bytes;
    // returns where they end now.
    std::size_t convertLines(std::size_t start, std::size_t stop);
    void requireInput() const;

    int m_fd = -1;
    // The bytes held are m_input[0 .. m_readEnd); the next unread one is m_readPos. Those
    // read at once end at m_linesEnd, marked in m_lineBytes up to there (0: none).
    FileBuffer m_input;
    std::size_t m_readPos = 0;
    std::size_t m_readEnd = 0;
    std::size_t m_linesEnd = 0;
    LineBytes m_lineBytes;
    // Set once a view into m_input may be held: then it never moves, and more room for a
    // line being read is a new buffer, the old one kept here.
    bool m_buffersPinned = false;
    std::vector<FileBuffer> m_retired;
    // How much of the file has been read, how much may be, and whether its end was met.
    std::size_t m_fileOffset = 0;
    std::size_t m_readLimit = SIZE_MAX;
    bool m_atEnd = false;
    bool m_stoppedAtLimit = false;
    // The size fstat gave at opening: no more room than that is made at once.
    std::size_t m_sizeWhenOpened = 0;
    std::size_t m_lineNumber = 1;
    TextEncoding m_linesEncoding = TextEncoding::Cp1251;
    std::vector<UnmappedCharacter> m_unmapped;
};

} // namespace runtime
