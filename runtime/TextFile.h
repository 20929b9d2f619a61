// The runtime's buffered text file: one file read line by line or written line by line.
#pragma once

#include "runtime/Cp1251.h"
#include "runtime/FileBuffer.h"
#include "runtime/LineBytes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace runtime {

// Every operation but reset() ends with the I/O check: on failure it throws EInOutError
// carrying the error number.
// A file open for input is read as far as its reading needs, a bounded amount ahead; the
// texts it returns are views into its buffers, which it keeps until it is closed or
// reopened. The lines of a test's blocks are read at once (bufferLines): when they are UTF-8
// meant as Windows-1251 (see isUtf8RussianText) they are converted there, in place; any
// other text is read byte for byte.
// A file is closed, open for input, or open for output. It is move-less and copy-less:
// it stands for one variable of the program. The destructor writes out what is buffered
// and closes the file, reporting a failure on standard error instead of throwing.
class TextFile {
public:
    // Lines written one by one go to the disk in blocks of this many bytes; a record goes
    // out at once.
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

    // Creates the file for writing, mode 0644 less the umask, and holds an exclusive lock on
    // it until it is closed. An existing file is never written but when it is empty and
    // this account's own: then it is taken as it is. Any other is kept as NAME.~N~, the next
    // numbered backup, where the folder allows (else 5), and the file is made anew; only a
    // program writing it (its exclusive lock) holds that back, with 32, never a reader's
    // shared lock. Never through a symbolic link: a name that is one is refused with 5 and
    // its target left alone. An empty name, or one of only spaces, is refused with 3
    // (Invalid filename), as is one too long to have a backup; a name that is not a regular
    // file (a FIFO, a socket, a device) with 105; a file open for reading here with 32. A
    // refused name is left as it was. A file already open is closed first.
    void rewrite();

    // Reads a number: skips every byte 0..32 across lines, takes the run of bytes above 32
    // that follows (at most 32 of them, the byte that ends it left unread) and parses it
    // with strToInt; a malformed run fails with 106. At the end of the file the number is 0.
    std::int32_t readInteger();

    // Reads the next `count` lines into memory at once, through the LF of the last of them
    // (or to the end of the file), and decides on those lines alone (textEncoding) whether
    // they are UTF-8 meant as Windows-1251; if so they are converted, a character the code
    // page lacks becoming "?". Nothing after them is read but a bounded amount ahead. From
    // here on the buffer holding them stays where it is.
    void bufferLines(std::size_t count);

    // The file's first `count` bytes (fewer when it is shorter), read again through the same
    // descriptor without moving the reading position: the file already opened, whatever its
    // name stands for now.
    std::string firstBytes(std::size_t count) const;

    // Reads at most `bytes` of the file from the next unread byte on (none more when more are
    // held already): after them the file reads as ended.
    void stopReadingAfter(std::size_t bytes) noexcept;
    // Whether the file read as ended there, before its end.
    bool stoppedAtLimit() const noexcept { return m_stoppedAtLimit; }

    // Reads the text up to the line end: the bytes up to the next LF, without any CR; a
    // 0x1A byte ends the text. The line end itself is left for skipLine(). Empty at the end.
    // The view stays valid until the file is closed or reopened.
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

    // Skips everything through the next LF (or to the end of the file).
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

    // Appends text or a decimal integer, and the line end CR LF. A line whose write fails
    // is taken back out, from the buffer and from the disk, so a retry writes it whole and
    // once.
    void write(std::string_view text);
    void write(std::int32_t value);
    void writeLineEnd();
    // Appends the lines, each ended by CR LF, as one record, and writes it out with
    // whatever was buffered before it: once it returns, the record is in the file. When a
    // write fails, nothing of the record stays, in the buffer or on the disk (the file is
    // cut back to where the record began), so a retry writes it whole and once.
    void writeRecord(std::initializer_list<std::string_view> lines);

    // Writes out the buffer, syncs the file to the disk and closes it; 103 when it is not
    // open. When the buffer cannot be written the file stays open with its buffer, so
    // nothing accepted is lost; when the sync fails the file is closed and the error thrown.
    void close();

    bool isOpen() const noexcept { return m_mode != Mode::Closed; }

    // The number, from 1, of the line in which the next unread byte stands.
    std::size_t lineNumber() const noexcept { return m_lineNumber; }
    // How the lines read at once were read: when UTF-8 meant as Windows-1251, converted.
    TextEncoding linesEncoding() const noexcept { return m_linesEncoding; }
    bool convertedFromUtf8() const noexcept { return m_linesEncoding == TextEncoding::Utf8Russian; }

    // A character of those lines that Windows-1251 lacks, read as "?", and its line.
    struct UnmappedCharacter {
        std::size_t line;
        char32_t character;
    };
    const std::vector<UnmappedCharacter>& unmappedCharacters() const noexcept { return m_unmapped; }

private:
    enum class Mode { Closed, Input, Output };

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
    void requireOutput() const;
    void append(std::string_view bytes);
    // How much of the buffer goes out: whole blocks only (a line), or all of it (a record,
    // the close).
    enum class Flush { WholeBlocks, Everything };
    // Writes out the buffer as `flush` says; on failure takes back the unit the bytes
    // appended belong to and throws.
    void writeUnit(Flush flush);
    // Writes out the buffer as `flush` says; throws on failure, what was written counted.
    void writeBuffered(Flush flush);
    // Takes back everything from m_unitStart on: out of the buffer, and what of it reached
    // the disk cut off the file.
    void takeBackUnit() noexcept;
    // Cuts the file back to m_written, when a cut is due; false when that fails (errno set).
    bool cutBack() noexcept;
    // Writes out what is buffered for output, reporting a failure on standard error.
    void writeOutReporting() noexcept;
    void closeDescriptor() noexcept;
    // What the openings below return for a name they do not take.
    static constexpr int kNotTaken = -1;
    // Creates `path` new, locked for writing; kNotTaken when the name is taken. Throws the
    // error of any other failure.
    static int createNew(const std::string& path);
    // Opens the file under `path` for reading, without following a link nor blocking;
    // throws the error of a failure.
    static int openExisting(const std::string& path);
    // Opens the empty file `seen` at `path` for writing, locked; kNotTaken when it cannot
    // be opened for writing or is no longer empty, with `refusal` set when another program
    // replaced or holds it.
    static int openOwnEmpty(const std::string& path, const struct stat& seen, int& refusal);
    // Whether a file open for reading in this process is `file`.
    static bool isOpenForReadingHere(const struct stat& file);
    [[noreturn]] static void throwOpenError(const std::string& path, int error);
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

    // The bytes after the first m_written bytes of the file, not yet written.
    std::string m_writeBuffer;
    std::size_t m_written = 0;
    // The file offset where the unit being written begins: the line not yet ended, or the
    // record being written; what is before it is accepted.
    std::size_t m_unitStart = 0;
    // Set when bytes past m_written, of a unit taken back, may still be in the file.
    bool m_cutDue = false;
};

} // namespace runtime
