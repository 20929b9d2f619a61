/*
 * Reads a descriptor through one growing buffer, in which the bytes from m_readPos to m_readEnd
 * are held but not yet consumed. The reading methods look for what they need among those bytes and
 * call readMore() when they run out; it calls makeRoom() when the buffer is full. Either may move
 * the bytes, so pointers are taken again after each call and only offsets from m_readPos carry
 * over. Once text has been handed out as views, m_buffersPinned makes makeRoom() keep the old
 * buffers instead of reusing them.
 */
#include "runtime/TextInput.h"

#include "runtime/IoError.h"
#include "runtime/Numbers.h"
#include "runtime/SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace runtime {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// The most bytes held for input at once: a line longer than that fails to read as out of
// memory, before the system runs out of it.
constexpr std::size_t kMostHeld = std::size_t{2} << 30;
constexpr std::size_t kMaxNumberLength = 32;
constexpr char kCtrlZ = 0x1A;

// memchr, for a range that may be empty with no buffer behind it yet.
const void* find(const char* from, char byte, std::size_t size)
{
    return size == 0 ? nullptr : std::memchr(from, byte, size);
}

} // namespace

// Makes space behind the unread bytes in one of three ways: a fresh buffer when the present one is
// pinned, moving the rest down when at least half has been consumed, or growing with the offsets
// unchanged.
void TextInput::makeRoom()
{
    const std::size_t kept = m_readEnd - m_readPos;
    // Twice what the line being read holds so far: what is read ahead stays within that.
    std::size_t capacity = std::max(kReadChunk, 2 * kept);
    // No more than the rest of the file is asked for, plus one byte so that the read that finds
    // the end needs no further growth: for a 10-byte file with nothing held, 11 bytes are
    // requested, not 65536.
    if (m_sizeWhenOpened > m_fileOffset)
        capacity = std::min(capacity, kept + (m_sizeWhenOpened - m_fileOffset) + 1);
    if (capacity > kMostHeld)
        throw std::bad_alloc();
    if (m_buffersPinned) {
        FileBuffer fresh;
        fresh.reserve(capacity, 0);
        std::memcpy(fresh.data(), m_input.data() + m_readPos, kept);
        // Views given out earlier point into the old buffer, so it is kept rather than freed.
        m_retired.push_back(std::move(m_input));
        m_input = std::move(fresh);
    } else if (2 * m_readPos >= m_readEnd && m_readPos > 0) {
        // Mostly bytes read past: the rest moves down instead.
        std::memmove(m_input.data(), m_input.data() + m_readPos, kept);
        m_input.reserve(capacity, kept);
    } else {
        m_input.reserve(m_readPos + capacity, m_readEnd);
        return;
    }
    m_readPos = 0;
    m_readEnd = kept;
    // The unread bytes now start at offset 0, so an end of lines noted for the old layout no
    // longer applies.
    m_linesEnd = 0;
}

// Appends what one read() gives and returns true, or returns false at the end of the file or at
// the read limit. Bytes already held stay unread, though makeRoom() may have moved them.
bool TextInput::readMore()
{
    if (m_atEnd)
        return false;
    try {
        if (m_readEnd == m_input.capacity())
            makeRoom();
    } catch (const std::bad_alloc&) {
        throw EInOutError(ioErrorFromErrno(ENOMEM, IoOperation::Read));
    }
    const std::size_t room = std::min(m_input.capacity() - m_readEnd, m_readLimit - m_fileOffset);
    // Set only when the limit falls before the size the file had when opened; a limit at or past
    // that size counts as an ordinary end.
    if (m_fileOffset >= m_readLimit && m_fileOffset < m_sizeWhenOpened)
        m_stoppedAtLimit = true;
    for (;;) {
        // With no room left under the limit, the count of 0 takes the same path as the end of the
        // file.
        const ssize_t count = room == 0 ? 0 : systemCalls().read(m_fd, m_input.data() + m_readEnd, room);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw EInOutError(ioErrorFromErrno(errno, IoOperation::Read));
        if (count == 0) {
            m_atEnd = true;
            return false;
        }
        m_readEnd += static_cast<std::size_t>(count);
        m_fileOffset += static_cast<std::size_t>(count);
        return true;
    }
}

void TextInput::bufferLines(std::size_t count)
{
    requireInput();
    try {
        // Offsets from the reading position, which moves only when the bytes do.
        std::size_t scanned = 0;
        std::size_t lineFeeds = 0;
        bool highBytes = false;
        std::size_t end = 0;
        for (;;) {
            const std::size_t start = m_readPos;
            const auto scan = m_lineBytes.scan(m_input.data(), start + scanned, m_readEnd, count - lineFeeds);
            lineFeeds += scan.lineFeeds;
            highBytes = highBytes || scan.highBytes;
            // When `count` line feeds are found, the end lies just after the last of them; if the
            // file ends first, all that is held belongs to the lines.
            if (lineFeeds == count) {
                end = scan.end - start;
                break;
            }
            scanned = m_readEnd - start;
            if (!readMore()) {
                end = m_readEnd - m_readPos;
                break;
            }
            if (m_readPos != start) // moved: marked afresh
                scanned = lineFeeds = 0, highBytes = false;
        }
        // Pinned only now, so that while the lines were being gathered the buffer could still be
        // moved or grown in place.
        m_buffersPinned = true;
        const std::size_t start = m_readPos;
        std::size_t stop = start + end;
        // Lines without high bytes skip the encoding check and count as Windows-1251.
        m_linesEncoding = highBytes ? textEncoding(std::string_view(m_input.data() + start, stop - start))
                                    : TextEncoding::Cp1251;
        if (m_linesEncoding == TextEncoding::Utf8Russian)
            stop = convertLines(start, stop);
        m_lineBytes.reserve(stop);
        m_lineBytes.markEnd(stop);
        m_linesEnd = stop;
    } catch (const std::bad_alloc&) {
        throw EInOutError(ioErrorFromErrno(ENOMEM, IoOperation::Read));
    }
}

// Converts the lines in place and closes the gap left behind them. If lines at 0..10 shrink to 6
// bytes and m_readEnd is 15, the 5 bytes read ahead move from 10 to 6 and m_readEnd becomes 11.
// Returns the new end of the lines.
std::size_t TextInput::convertLines(std::size_t start, std::size_t stop)
{
    char* const bytes = m_input.data();
    std::vector<runtime::UnmappedCharacter> unmapped;
    const std::size_t size = convertUtf8ToCp1251InPlace(bytes + start, stop - start, unmapped);
    // What was read ahead moves up to the converted lines' new end.
    std::memmove(bytes + start + size, bytes + stop, m_readEnd - stop);
    m_readEnd -= stop - start - size;
    std::size_t line = m_lineNumber;
    std::size_t counted = start;
    for (const auto& character : unmapped) {
        // Counts line feeds only from the previous unmapped character on, which relies on the
        // offsets coming in ascending order.
        line += static_cast<std::size_t>(std::count(bytes + counted, bytes + start + character.offset, '\n'));
        counted = start + character.offset;
        m_unmapped.push_back({line, character.character});
    }
    // The line feeds have shifted with the conversion, so the marks of the earlier scan are
    // replaced.
    m_lineBytes.scan(bytes, start, start + size, SIZE_MAX);
    return start + size;
}

// Jumps over a hole in a sparse file instead of reading its zeros. Only for callers that discard
// zero bytes, as readInteger() and skipLineSlowly() do; readStringSlowly() has to return them as
// text.
void TextInput::skipHole() noexcept
{
    // Not before the first read: a file without holes costs no more calls.
    if (m_atEnd || m_readPos != m_readEnd || m_fileOffset == 0 || m_fileOffset >= m_readLimit)
        return;
    const auto here = static_cast<off_t>(m_fileOffset);
    off_t data = systemCalls().seek(m_fd, here, SEEK_DATA);
    if (data < 0 && errno == ENXIO) // holes to the end
        data = systemCalls().seek(m_fd, 0, SEEK_END);
    if (data <= here) // no hole here, or none the file system tells of
        return;
    // Never past the read limit, or the subtraction in readMore() would wrap around.
    const std::size_t next = std::min(static_cast<std::size_t>(data), m_readLimit);
    // SEEK_DATA has moved the descriptor's position, which has to agree with m_fileOffset for the
    // next read(); if the move fails, the old position is put back.
    if (systemCalls().seek(m_fd, static_cast<off_t>(next), SEEK_SET) >= 0)
        m_fileOffset = next;
    else
        systemCalls().seek(m_fd, here, SEEK_SET);
}

std::string TextInput::firstBytes(std::size_t count) const
{
    requireInput();
    std::string bytes(count, '\0');
    std::size_t done = 0;
    // A read may give fewer bytes than asked, so it goes on until `count` are there or the file
    // ends; the string is then cut to what came.
    while (done < count) {
        const ssize_t read = systemCalls().readAt(m_fd, bytes.data() + done, count - done,
                                                  static_cast<off_t>(done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw EInOutError(ioErrorFromErrno(errno, IoOperation::Read));
        if (read == 0)
            break;
        done += static_cast<std::size_t>(read);
    }
    bytes.resize(done);
    return bytes;
}

void TextInput::stopReadingAfter(std::size_t bytes) noexcept
{
    const std::size_t held = m_readEnd - m_readPos;
    const std::size_t next = m_fileOffset - std::min(held, m_fileOffset); // the next unread byte's offset
    // Bytes already held cannot be withdrawn, so the limit is never below m_fileOffset. With
    // offset 100 and 30 bytes held, the next unread byte is 70: a limit of 50 bytes gives 120, one
    // of 10 gives 100. The inner minimum keeps the sum from overflowing.
    m_readLimit = std::max(m_fileOffset, next + std::min(bytes, SIZE_MAX - next));
}

void TextInput::requireInput() const
{
    if (m_fd < 0)
        throw EInOutError(kFileNotOpenForInput);
}

std::int32_t TextInput::readInteger()
{
    requireInput();
    for (;;) {
        const char* const from = m_input.data() + m_readPos;
        const char* const end = m_input.data() + m_readEnd;
        // Compared as unsigned, so that bytes from 0x80 up begin a number's run instead of being
        // skipped as negative values.
        const char* const stop = std::find_if(from, end,
                                              [](char c) { return static_cast<unsigned char>(c) > ' '; });
        m_lineNumber += static_cast<std::size_t>(std::count(from, stop, '\n'));
        m_readPos += static_cast<std::size_t>(stop - from);
        if (m_readPos < m_readEnd)
            break;
        skipHole();
        if (!readMore())
            return 0;
    }
    std::size_t length = 0;
    for (;;) {
        const char* const bytes = m_input.data() + m_readPos;
        const std::size_t held = m_readEnd - m_readPos;
        // `length` survives readMore(), which keeps the unread bytes in order, so a run split
        // between two reads is continued, not rescanned.
        while (length < held && (length < kMaxNumberLength)
               && static_cast<unsigned char>(bytes[length]) > ' ')
            ++length;
        if (length < held || length == kMaxNumberLength || !readMore())
            break;
    }
    const auto value = strToInt(std::string_view(m_input.data() + m_readPos, length));
    // Moves on before the check, so a malformed run is consumed and the next call does not meet it
    // again.
    m_readPos += length;
    if (!value)
        throw EInOutError(kInvalidNumericInput);
    return *value;
}

// Gathers the line, then compacts it in the buffer and returns a view of it. For "ab", CR, "c",
// Ctrl-Z, "d", LF the text stops at offset 4 and the view is "abc". The reading position stays on
// the Ctrl-Z, so further calls return empty text until the line is skipped.
std::string_view TextInput::readStringSlowly()
{
    requireInput();
    // The whole line in memory, through its LF.
    std::size_t lineFeed = 0;
    for (std::size_t searched = 0;;) {
        const char* const from = m_input.data() + m_readPos;
        const std::size_t held = m_readEnd - m_readPos;
        if (const void* found = find(from + searched, '\n', held - searched)) {
            lineFeed = static_cast<std::size_t>(static_cast<const char*>(found) - from);
            break;
        }
        // The next search starts at the new bytes, so a long line is not searched again from its
        // beginning after each read.
        searched = held;
        if (!readMore()) {
            lineFeed = m_readEnd - m_readPos;
            break;
        }
    }
    // The view returned below points into this buffer, so from here on it may not be moved or
    // reused.
    m_buffersPinned = true;
    // The text stops at a Ctrl-Z; every CR in it is dropped, the rest moving up over it.
    char* const text = m_input.data() + m_readPos;
    const void* ctrlZ = find(text, kCtrlZ, lineFeed);
    const std::size_t stop = ctrlZ ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - text)
                                   : lineFeed;
    std::size_t length = 0;
    for (std::size_t from = 0; from < stop;) {
        const void* cr = find(text + from, '\r', stop - from);
        const std::size_t to = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text) : stop;
        std::memmove(text + length, text + from, to - from);
        length += to - from;
        from = to + 1;
    }
    // The bytes moved over lie behind the reading position: nothing reads them again.
    m_readPos += stop;
    return {text, length};
}

void TextInput::skipLineSlowly()
{
    requireInput();
    for (;;) {
        const char* const from = m_input.data() + m_readPos;
        if (const void* lineFeed = find(from, '\n', m_readEnd - m_readPos)) {
            m_readPos += static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) + 1;
            ++m_lineNumber;
            return;
        }
        // Consumes everything held before reading on, so a long line is not accumulated;
        // skipHole() also acts only when nothing is left unread. A last line without LF ends here
        // and does not raise the line number.
        m_readPos = m_readEnd;
        skipHole();
        if (!readMore())
            return;
    }
}

} // namespace runtime
