// The runtime's buffered text file: one file read line by line or written line by line.
// It opens its name (FileOpening) and reads (TextInput) or writes (TextOutput) through it.
#pragma once

#include "runtime/Cp1251.h"
#include "runtime/TextInput.h"
#include "runtime/TextOutput.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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
    static constexpr std::size_t kBufferSize = TextOutput::kBufferSize;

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
    bool stoppedAtLimit() const noexcept { return m_reading.stoppedAtLimit(); }

    // Reads the text up to the line end: the bytes up to the next LF, without any CR; a
    // 0x1A byte ends the text. The line end itself is left for skipLine(). Empty at the end.
    // The view stays valid until the file is closed or reopened.
    std::string_view readString() { return m_reading.readString(); }

    // Skips everything through the next LF (or to the end of the file).
    void skipLine() { m_reading.skipLine(); }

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
    std::size_t lineNumber() const noexcept { return m_reading.lineNumber(); }
    // How the lines read at once were read: when UTF-8 meant as Windows-1251, converted.
    TextEncoding linesEncoding() const noexcept { return m_reading.linesEncoding(); }
    bool convertedFromUtf8() const noexcept { return linesEncoding() == TextEncoding::Utf8Russian; }

    // A character of those lines that Windows-1251 lacks, read as "?", and its line.
    using UnmappedCharacter = TextInput::UnmappedCharacter;
    const std::vector<UnmappedCharacter>& unmappedCharacters() const noexcept
    {
        return m_reading.unmappedCharacters();
    }

private:
    enum class Mode { Closed, Input, Output };

    // Writes out what is buffered for output, reporting a failure on standard error.
    void writeOutReporting() noexcept;
    void closeDescriptor() noexcept;
    // Takes the descriptor just opened as this file's, in `mode`.
    void adopt(int fd, Mode mode);
    // Writes out what every file open for output has buffered and closes it; run when the
    // process exits without destroying the files (the display connection broke).
    static void writeOutEveryFile() noexcept;

    std::string m_name;
    Mode m_mode = Mode::Closed;
    int m_fd = -1;
    // What is held of the file open for input, or of that open for output; the other one
    // is a default one, which fails every step.
    TextInput m_reading;
    TextOutput m_writing;
};

} // namespace runtime
