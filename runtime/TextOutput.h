// The writing half of the runtime's text file: the bytes of a file open for output not yet
// written, and the steps that write them out in whole blocks or whole records.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace runtime {

// Writes a descriptor it does not own, from its start. A unit (the line not yet ended, or a
// record) whose write fails is taken back out, from the buffer and from the disk, so a retry
// writes it whole and once. A default one writes nothing: every step fails with 105, not
// open for output.
class TextOutput {
public:
    // Lines written one by one go to the disk in blocks of this many bytes; a record goes
    // out at once.
    static constexpr std::size_t kBufferSize = 128;

    TextOutput() = default;
    explicit TextOutput(int fd) noexcept
        : m_fd(fd)
    {
    }

    // The steps of TextFile's of the same names.
    void write(std::string_view text);
    void writeLineEnd();
    void writeRecord(std::initializer_list<std::string_view> lines);
    // Writes out everything buffered; throws on failure, what was written counted, the rest
    // kept for another try.
    void writeOut();

private:
    void requireOutput() const;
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

    int m_fd = -1;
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
