// The runtime's buffered text file: one file read line by line or written line by line.
#pragma once

#include "runtime/FileBuffer.h"
#include "runtime/LineBytes.h"

#include <cstdint>
#include <string>
#include <string_view>

struct stat;

namespace runtime {

// Every operation but reset() ends with the I/O check: on failure it throws EInOutError
// carrying the error number.
// A file open for input is read whole at its first read into one buffer, which it keeps
// until it is closed or reopened; the texts it returns are views into that buffer. A file
// that is UTF-8 meant as Windows-1251 (see convertUtf8TextToCp1251; a byte-order mark rules
// it out) is converted in that buffer once; any other file is read byte for byte.
// A file is closed, open for input, or open for output. It is move-less and copy-less:
// it stands for one variable of the program. The destructor writes out what is buffered
// and closes the file, reporting a failure on standard error instead of throwing.
class TextFile {
public:
    // Output goes to the disk in blocks of this many bytes.
    static constexpr std::size_t kBufferSize = 128;

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    // Associates the file with a name, in Windows-1251; the name is opened as UTF-8.
    void assign(std::string_view cp1251Name);

    // Opens the file for reading, without ever blocking, and holds a shared lock on it while
    // it is open. No check of its own: when the file cannot be opened (missing, a folder, no
    // access, not a regular file, locked for writing) it stays closed and the first read
    // fails with 104. A file already open is closed first.
    void reset() noexcept;

    // Creates the file for writing and holds an exclusive lock on it until it is closed. An
    // existing empty file is taken as it is; an existing file with something in it is kept
    // as NAME.~N~, the next numbered backup, and the file is made anew. Never through a
    // symbolic link: a name that is one is refused with 5 and its target left alone. An
    // empty name, or one of only spaces, is refused with 3 (Invalid filename), as is one too
    // long to have a backup; a name that is not a regular file (a FIFO, a socket, a device)
    // with 105; a file open for reading here or locked by another program with 32. A refused
    // name is left as it was. A file already open is closed first.
    void rewrite();

    // Reads a number: skips every byte 0..32 across lines, takes the run of bytes above 32
    // that follows (at most 32 of them, the byte that ends it left unread) and parses it
    // with strToInt; a malformed run fails with 106. At the end of the file the number is 0.
    std::int32_t readInteger();

    // Reads the text up to the line end: the bytes up to the next LF, without any CR; a
    // 0x1A byte ends the text. The line end itself is left for skipLine(). Empty at the end.
    // The view stays valid until the file is closed or reopened.
    std::string_view readString()
    {
        // Here: a line of a file already read, ending in CR LF, LF or the end.
        if (m_loaded) {
            const char* const bytes = m_input.data();
            const std::size_t begin = m_readPos;
            const std::size_t stop = m_lineBytes.next(begin);
            if (stop == m_readEnd || bytes[stop] == '\n') {
                m_readPos = stop;
                return {bytes + begin, stop - begin};
            }
            if (bytes[stop] == '\r' && stop + 1 != m_readEnd && bytes[stop + 1] == '\n') {
                m_readPos = stop + 1;
                return {bytes + begin, stop - begin};
            }
        }
        return readStringSlowly();
    }

    // Skips everything through the next LF (or to the end of the file).
    void skipLine()
    {
        // Here: right after readString, where the line feed is the next byte.
        if (m_loaded && m_readPos < m_readEnd && m_input.data()[m_readPos] == '\n') {
            ++m_readPos;
            ++m_lineNumber;
            return;
        }
        skipLineSlowly();
    }

    // Appends text or a decimal integer, and the line end CR LF. A line whose write fails
    // is taken back out of the buffer, so a retry writes it whole and once.
    void write(std::string_view text);
    void write(std::int32_t value);
    void writeLineEnd();

    // Writes out the buffer and closes the file; 103 when it is not open. When the buffer
    // cannot be written the file stays open with its buffer, so nothing accepted is lost.
    void close();

    bool isOpen() const noexcept { return m_mode != Mode::Closed; }

    // The number, from 1, of the line in which the next unread byte stands.
    std::size_t lineNumber() const noexcept { return m_lineNumber; }
    // Whether the file open for input was read as UTF-8 and converted to Windows-1251.
    bool convertedFromUtf8() const noexcept { return m_convertedFromUtf8; }

private:
    enum class Mode { Closed, Input, Output };

    // readString and skipLine for every case: loading the file first, a Ctrl-Z, a lone CR,
    // a line end further on.
    std::string_view readStringSlowly();
    void skipLineSlowly();
    // Reads the rest of the file into m_input, once per opening.
    void loadInput();
    // Checks that the file is open for input and read whole.
    void requireLoadedInput();

    void requireInput() const;
    void requireOutput() const;
    void append(std::string_view bytes);
    // Writes whole blocks while at least `threshold` bytes are buffered; throws on failure.
    void writeBlocks(std::size_t threshold);
    void dropUnfinishedLine() noexcept;
    // Writes out what is buffered for output, reporting a failure on standard error.
    void writeOutReporting() noexcept;
    void closeDescriptor() noexcept;
    // Opens `path` for writing with `flags` added, never through a symbolic link nor blocking;
    // throws the error of a failed opening.
    static int openForOutput(const std::string& path, int flags);
    // Moves the file that `heldFd` holds locked, `held` its status, from `path` to its next
    // numbered backup, closes `heldFd` and returns a new file at `path`, locked.
    static int replaceKeepingBackup(const std::string& path, int heldFd, const struct stat& held);
    // Takes the descriptor just opened as this file's, in `mode`.
    void adopt(int fd, Mode mode);
    // Writes out what every file open for output has buffered and closes it; run when the
    // process exits without destroying the files (the display connection broke).
    static void writeOutEveryFile() noexcept;

    std::string m_name;
    Mode m_mode = Mode::Closed;
    int m_fd = -1;

    // The file's bytes are m_input[0 .. m_readEnd); the next unread one is m_readPos.
    FileBuffer m_input;
    std::size_t m_readPos = 0;
    std::size_t m_readEnd = 0;
    LineBytes m_lineBytes;
    bool m_loaded = false;
    // The size fstat gave at opening: how much to read at once.
    std::size_t m_sizeWhenOpened = 0;
    std::size_t m_lineNumber = 1;
    bool m_convertedFromUtf8 = false;

    std::string m_writeBuffer;
    // Where in m_writeBuffer the line not yet ended begins.
    std::size_t m_lineStart = 0;
};

} // namespace runtime
